#include "WindowFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

QRect CentredClientRect(QSize outer, const QMargins& frame, const QRect& workArea) {
    const int left = workArea.left() + std::max(0, (workArea.width() - outer.width()) / 2);
    const int top = workArea.top() + std::max(0, (workArea.height() - outer.height()) / 2);
    return QRect(QPoint(left, top), outer) - frame;
}

WindowFrame::WindowFrame(QWidget* window) : QObject(window), m_window(window) {
    // The platform window, whose exposes tell when the frame may be there,
    // exists from the first show on.
    m_window->installEventFilter(this);
}

QMargins WindowFrame::Margins() const {
    const QWindow* handle = m_window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

QSize WindowFrame::OuterSize() const {
    const QMargins frame = Margins();
    return m_window->size().grownBy(frame);
}

void WindowFrame::ResizeOuter(QSize outer) { m_window->resize(outer.shrunkBy(Margins())); }

void WindowFrame::SetMinimumOuter(QSize minimum) {
    m_minimumOuter = minimum;
    FitMinimum();
}

void WindowFrame::FitMinimum() {
    if (m_minimumOuter.isValid()) m_window->setMinimumSize(m_minimumOuter.shrunkBy(Margins()));
}

void WindowFrame::PlaceWhenShown(QSize outer) {
    m_placer = [this, outer](const QMargins& frame) {
        const QScreen* screen = m_window->screen();
        return CentredClientRect(outer, frame, screen != nullptr ? screen->availableGeometry() : QRect());
    };
}

void WindowFrame::PlaceWhenShown(Placer placer) { m_placer = std::move(placer); }

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Show && !m_watchingHandle && m_window->windowHandle()) {
        m_window->windowHandle()->installEventFilter(this);
        m_watchingHandle = true;
    } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
               m_window->windowHandle()->isExposed()) {
        Exposed();
    }
    return false;
}

void WindowFrame::Exposed() {
    const QMargins frame = Margins();
    if (m_fitted == frame) return;
    m_fitted = frame;
    // The widget keeps a copy of the frame (for frameGeometry() and pos())
    // that only the platform window's move events bring up to date; a
    // window manager that frames the window without moving it sends none.
    QWindow* handle = m_window->windowHandle();
    QMoveEvent refresh(handle->position(), handle->position());
    QCoreApplication::sendEvent(handle, &refresh);
    FitMinimum();
    if (!m_placer || m_window->screen() == nullptr) return;
    // Moved or resized by the user since the last placement: theirs to keep.
    if (m_placed && m_window->geometry() != *m_placed) return;
    m_placed = m_placer(frame);
    m_window->setGeometry(*m_placed);
}
