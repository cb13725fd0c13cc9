#include "RowNameLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kLockWidth = 12;  // room the padlock takes before the name

}  // namespace

RowNameLabel::RowNameLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void RowNameLabel::SetLocked(bool locked) {
    if (locked == m_locked) return;
    m_locked = locked;
    setIndent(locked ? kLockWidth + 2 : -1);
    update();
}

void RowNameLabel::SetCurrent(bool current) {
    if (current == m_current) return;
    m_current = current;
    // The row with the keyboard focus stands out as a selection does.
    setAutoFillBackground(current);
    setBackgroundRole(current ? QPalette::Highlight : QPalette::Window);
    setForegroundRole(current ? QPalette::HighlightedText : QPalette::WindowText);
    update();
}

void RowNameLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!m_locked) return;
    // A padlock: a shackle over a filled body, as tall as the text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(m_current ? QPalette::HighlightedText : QPalette::WindowText);
    const qreal h = height();
    const QRectF body(1.5, h * 0.45, 9, h * 0.45);
    QPainterPath shackle;
    shackle.moveTo(body.left() + 2, body.top());
    shackle.lineTo(body.left() + 2, h * 0.3);
    shackle.arcTo(QRectF(body.left() + 2, h * 0.12, 5, 5), 180, -180);
    shackle.lineTo(body.right() - 2, body.top());
    painter.setPen(QPen(ink, 1.4));
    painter.drawPath(shackle);
    painter.fillRect(body, ink);
}
