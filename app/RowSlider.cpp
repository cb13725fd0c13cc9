/*
 * Draws a horizontal slider with three ticks and turns keyboard and focus events into signals, so
 * that its owner can move between rows. The slider changes its own value through QSlider but never
 * moves the focus itself: StepRow and LeaveList just report the wish. Wheel events are passed on
 * unless the slider has the focus.
 */
#include "RowSlider.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace {
constexpr int kTickLength = 3;
}

RowSlider::RowSlider(int minValue, int maxValue, int centre, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_centre(centre) {
    setFocusPolicy(Qt::ClickFocus);
    setTickPosition(QSlider::TicksBelow);
    setRange(minValue, maxValue);
}

// The handle's left edge travels the width less the handle, and half a handle is added to reach
// its middle. With width 110, handle 10 and range 0 to 100, value 50 gives 55, and the end ticks
// fall at 5 and 105.
int RowSlider::TickX(int value) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, width() - handle) + handle / 2;
}

void RowSlider::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style would draw a tick at every step; draw only the three that
    // mean something here.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QPainter painter(this);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

    painter.setPen(palette().color(QPalette::WindowText));
    const int bottom = height() - 1;
    for (const int value : {minimum(), maximum(), m_centre}) {
        const int x = TickX(value);
        // Both ends of the line are drawn, hence the + 1: at height 20 the tick covers rows 17 to
        // 19, three pixels.
        painter.drawLine(x, bottom - kTickLength + 1, x, bottom);
    }
}

void RowSlider::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent widget.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

void RowSlider::keyPressEvent(QKeyEvent* event) {
    // Up and Down step the value, as on any slider; Ctrl moves between rows.
    if (event->modifiers() == Qt::ControlModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Returning without the base call keeps the value unchanged. The modifiers must be Ctrl
        // alone, so Ctrl+Shift+Up still goes to QSlider.
        emit StepRow(event->key() == Qt::Key_Up ? -1 : +1);
        return;
    }
    QSlider::keyPressEvent(event);
}

void RowSlider::focusInEvent(QFocusEvent* event) {
    QSlider::focusInEvent(event);
    emit FocusChanged(true);
}

void RowSlider::focusOutEvent(QFocusEvent* event) {
    QSlider::focusOutEvent(event);
    emit FocusChanged(false);
}

bool RowSlider::focusNextPrevChild(bool next) {
    emit LeaveList(next);
    // True tells Qt the Tab is dealt with, so it doesn't move the focus along the chain itself.
    return true;
}
