#pragma once

#include <QFrame>

// The parameter pane (control 1004). The row controls are its children at
// fixed positions; the window scrolls them by moving the pane's whole content.
class ScrollPane : public QFrame {
    Q_OBJECT
public:
    explicit ScrollPane(QWidget* parent = nullptr);

signals:
    // A left click at this point of the pane.
    void clicked(QPoint at);
    void contextMenuAt(QPoint at, QPoint global);
    // Tab or Shift+Tab brought the focus in.
    void tabbedIn();

protected:
    // Labels take no clicks, so a click on a label or the background lands
    // here: the pane takes the focus, away from a slider that would otherwise
    // keep eating the wheel. A click on a row's name toggles its lock.
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab into the pane lands on a row's slider.
    void focusInEvent(QFocusEvent* event) override;
};
