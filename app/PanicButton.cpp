#include "PanicButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PanicButton::PanicButton(QWidget* parent) : QPushButton(parent) {}

void PanicButton::LoadBitmaps(const QString& raised, const QString& pressed) {
    m_raised.load(raised);
    m_pressed.load(pressed);
    resize(m_raised.size());
}

QSize PanicButton::sizeHint() const { return m_raised.isNull() ? QPushButton::sizeHint() : m_raised.size(); }

void PanicButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, CurrentPicture());
    if (hasFocus()) {
        // Keyboard users need to see where Enter goes.
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
