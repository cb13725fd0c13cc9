/*
 * Turns mouse, context menu and Tab events on the pane into signals that carry points in its own
 * coordinates.
 */
#include "ScrollPane.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMouseEvent>


ScrollPane::ScrollPane(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
}

void ScrollPane::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) emit clicked(event->position().toPoint());
    QFrame::mousePressEvent(event);
}

void ScrollPane::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuAt(event->pos(), event->globalPos());
}

void ScrollPane::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // Focus from a click or from window activation is left out, so the setFocus in mousePressEvent
    // doesn't emit tabbedIn.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) emit tabbedIn();
}
