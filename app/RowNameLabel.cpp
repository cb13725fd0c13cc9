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

void RowNameLabel::SetDiffers(bool differs) {
    if (differs == m_differs) return;
    m_differs = differs;
    update();
}

void RowNameLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!m_locked && !m_differs) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(m_current ? QPalette::HighlightedText : QPalette::WindowText);
    const qreal h = height();
    if (m_differs) {
        // In the link colour, so it reads as a mark and not as text.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_current ? ink : palette().color(QPalette::Link));
        painter.drawEllipse(QPointF(width() - 5.0, h / 2), 3.0, 3.0);
    }
    if (!m_locked) return;
    // A padlock: a shackle over a filled body, as tall as the text.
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
