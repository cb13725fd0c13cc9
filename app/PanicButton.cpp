#include "PanicButton.h"

#include <QPainter>

namespace {

// The pictures' raised (or pressed) edge is two pixels wide.
constexpr int kPictureEdge = 2;

}  // namespace

PanicButton::PanicButton(QWidget* parent) : QPushButton(parent) {}

void PanicButton::LoadBitmaps(const QString& raised, const QString& pressed) {
    m_raised.load(raised);
    m_pressed.load(pressed);
    resize(m_raised.size());
}

QSize PanicButton::sizeHint() const { return m_raised.isNull() ? QPushButton::sizeHint() : m_raised.size(); }

QRect PanicButton::FocusMarkOuter(QSize size) {
    const int inset = kPictureEdge + 1;
    return QRect(QPoint(0, 0), size).adjusted(inset, inset, -inset, -inset);
}

void PanicButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, CurrentPicture());
    if (!hasFocus()) return;
    // Keyboard users need to see where Enter goes: the style's thin dotted
    // frame is lost on the picture, a solid frame in the selection colour
    // is not.
    const QRect outer = FocusMarkOuter(size());
    const QColor colour = palette().color(QPalette::Highlight);
    const int w = kFocusMarkWidth;
    painter.fillRect(outer.left(), outer.top(), outer.width(), w, colour);
    painter.fillRect(outer.left(), outer.bottom() - w + 1, outer.width(), w, colour);
    painter.fillRect(outer.left(), outer.top() + w, w, outer.height() - 2 * w, colour);
    painter.fillRect(outer.right() - w + 1, outer.top() + w, w, outer.height() - 2 * w, colour);
}
