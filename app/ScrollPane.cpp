#include "ScrollPane.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMouseEvent>

#include "PelorinDlg.h"

ScrollPane::ScrollPane(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
}

void ScrollPane::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (m_owner != nullptr && event->button() == Qt::LeftButton) m_owner->OnPaneClicked(event->position().toPoint());
    QFrame::mousePressEvent(event);
}

void ScrollPane::contextMenuEvent(QContextMenuEvent* event) {
    if (m_owner != nullptr) m_owner->OnPaneContextMenu(event->pos(), event->globalPos());
}

void ScrollPane::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    if (m_owner != nullptr && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        m_owner->EnterList();
}
