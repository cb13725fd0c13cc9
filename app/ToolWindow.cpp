/*
 * Gives a window its place beside the main window, remembers that place between runs and closes
 * the window on Escape. Install ties a ToolWindow to the window it serves; a WindowFrame asks
 * Place for the rectangle, and an event filter saves the outer rectangle as the window moves,
 * resizes or hides. Place prefers the saved rectangle and otherwise asks ToolWindowRect, and both
 * ways end in ClampedToWork. Sizes and places are worked out with the frame included, and the
 * frame is taken off last.
 */
#include "ToolWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "WindowFrame.h"

QRect ClampedToWork(QRect outer, const QRect& work) {
    // The size is cut first: std::clamp needs its lower bound not above the upper one, which holds
    // only when the rectangle fits.
    outer.setSize(outer.size().boundedTo(work.size()));
    // QRect::right() is the last pixel inside, hence the + 1. On a work area from 0 to 1919, a
    // window 400 wide at 1700 moves to 1520.
    const int left = std::clamp(outer.left(), work.left(), work.right() + 1 - outer.width());
    const int top = std::clamp(outer.top(), work.top(), work.bottom() + 1 - outer.height());
    outer.moveTo(left, top);
    return outer;
}

// Tries the right side, then the left, both at full size; then the roomier side with less width;
// and last a place over the main window.
QRect ToolWindowRect(const ToolPlacement& p) {
    const QSize minimum = p.minimum.boundedTo(p.work.size());
    QSize size = p.wanted.expandedTo(minimum).boundedTo(p.work.size());
    const int right = p.work.right() - p.main.right();  // room right of the main window
    const int left = p.main.left() - p.work.left();     // and left of it
    int x = 0;
    int y = p.main.top();
    if (size.width() <= right) {
        x = p.main.right() + 1;
    } else if (size.width() <= left) {
        x = p.main.left() - size.width();
    } else if (std::max(left, right) >= minimum.width()) {
        // With 520 pixels free on the right, 300 on the left, 600 wanted and a minimum of 400, the
        // window becomes 520 wide on the right. Equal room goes to the right as well.
        size.setWidth(std::max(left, right));
        x = right >= left ? p.main.right() + 1 : p.work.left();
    } else {
        // Over the parameter list, under the menu bar, left of the
        // buttons, as far as it fits.
        x = p.work.left();
        y = std::max(p.work.top(), p.main.top() + p.mainTop);
        const int beforeButtons = p.main.right() + 1 - p.mainRight - x;
        // The minimum width wins over keeping clear of the buttons.
        size.setWidth(std::min(size.width(), std::max(minimum.width(), beforeButtons)));
        const int below = p.work.bottom() + 1 - y;
        // When not even the minimum height fits below y, the height is left alone and
        // ClampedToWork moves the window up.
        if (below >= minimum.height()) size.setHeight(std::min(size.height(), below));
    }
    return ClampedToWork(QRect(QPoint(x, y), size), p.work);
}

// The object is a child of the window and is deleted with it, so the caller need not keep the
// pointer.
ToolWindow* ToolWindow::Install(QWidget* window, const QString& name, QSize wanted) {
    return new ToolWindow(window, name, wanted);
}

// Key() uses m_name, so m_name must be declared before m_saved. With nothing stored the rectangle
// is null, which Place sees as not valid.
ToolWindow::ToolWindow(QWidget* window, QString name, QSize wanted)
    : QObject(window), m_window(window), m_name(std::move(name)), m_wanted(wanted),
      m_saved(QSettings().value(Key()).toRect()) {
    m_window->resize(m_wanted);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_window, &QWidget::close);
    m_frame = new WindowFrame(m_window);
    // Placed with the frame the window manager gives it, once it has one.
    m_frame->PlaceWhenShown([this](const QMargins& frame) { return Place(frame); });
    m_window->installEventFilter(this);
}

void ToolWindow::GrowTo(QWidget* window, QSize size) {
    const QScreen* screen = window->screen();
    // Only ever grows: a window already large enough in both directions is left where it is.
    if (!window->isVisible() || screen == nullptr || window->size().expandedTo(size) == window->size()) return;
    const QRect inner = window->geometry();
    const QRect whole = window->frameGeometry();
    const QMargins frame(inner.left() - whole.left(), inner.top() - whole.top(), whole.right() - inner.right(),
                         whole.bottom() - inner.bottom());
    const QRect outer(window->frameGeometry().topLeft(), window->size().expandedTo(size).grownBy(frame));
    // setGeometry takes the rectangle without the frame, while the clamping must count the frame.
    window->setGeometry(ClampedToWork(outer, screen->availableGeometry()) - frame);
}

QString ToolWindow::Key() const { return QStringLiteral("windows/") + m_name; }

QRect ToolWindow::Place(const QMargins& frame) const {
    const QScreen* screen = m_window->screen();
    const QRect work = screen->availableGeometry();
    // Clamped again, because the screen may be smaller now than when the place was saved.
    if (m_saved.isValid()) return ClampedToWork(m_saved, work) - frame;

    ToolPlacement placement;
    placement.work = work;
    placement.wanted = m_wanted.grownBy(frame);
    placement.minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize()).grownBy(frame);
    if (const QWidget* main = m_window->parentWidget() != nullptr ? m_window->parentWidget()->window() : nullptr) {
        placement.main = main->frameGeometry();
        // The height of the title bar, to which the menu bar is added: 30 above the contents and a
        // menu bar ending at 21 make 52.
        placement.mainTop = main->geometry().top() - placement.main.top();
        if (const QMenuBar* bar = main->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            placement.mainTop += bar->geometry().bottom() + 1;
        // The command buttons: those in the right half of the main window.
        int buttons = main->frameGeometry().right() + 1;
        // The search starts at the frame's right edge, so without such a button mainRight is 0.
        // With the edge at 1399 and the leftmost button at 1200 it is 200.
        for (const QAbstractButton* button : main->findChildren<QAbstractButton*>()) {
            const int left = button->mapToGlobal(QPoint(0, 0)).x();
            if (button->isVisible() && left > main->frameGeometry().center().x()) buttons = std::min(buttons, left);
        }
        placement.mainRight = main->frameGeometry().right() + 1 - buttons;
    } else {
        // An empty rectangle in the work area's corner leaves the full width free on its right, so
        // the window lands in that corner.
        placement.main = QRect(work.topLeft(), QSize(0, 0));
    }
    return ToolWindowRect(placement) - frame;
}

// The outer rectangle, so that a frame of another size next time (another
// window manager, or none) still puts the window where the user sees it now.
void ToolWindow::Save() const { QSettings().setValue(Key(), m_window->frameGeometry()); }

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
    // A hidden window is no longer visible when its Hide event comes.
    if (watched == m_window && (event->type() == QEvent::Hide || ((event->type() == QEvent::Move ||
                                                                  event->type() == QEvent::Resize) &&
                                                                 m_window->isVisible())))
        Save();
    // The events are only watched; the window still has to handle them.
    return false;
}
