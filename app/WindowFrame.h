#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

// The client rectangle of a window whose outer size (frame included) is
// `outer`, centred on `workArea`. A window larger than the work area keeps
// its top-left corner, and with it the title bar, inside the area.
QRect CentredClientRect(QSize outer, const QMargins& frame, const QRect& workArea);

// Gives a top-level window outer sizes: the size with the window manager's
// frame, which is what the user sees and drags. On X11 the frame is known
// only once the window manager has framed the mapped window, and a window
// manager that adds its frame without moving the window sends no move; so
// the frame is read from the platform at every expose, and the sizes are
// fitted to it whenever it differs from the frame they were fitted to.
//
//   m_frame = new WindowFrame(this);                  // constructor
//   m_frame->SetMinimumOuter({700, 600 + menu});
//   m_frame->ResizeOuter({750, 700 + menu});          // before the first show
//   ...
//   m_frame->PlaceWhenShown(m_frame->OuterSize());    // centred once framed
class WindowFrame : public QObject {
    Q_OBJECT
public:
    // Watches `window`, a top-level widget, which also owns this object.
    explicit WindowFrame(QWidget* window);

    // The frame as the platform reports it now: empty until the window
    // manager has framed the window (and where there is no frame at all).
    QMargins Margins() const;
    // The window's size with that frame.
    QSize OuterSize() const;

    // Resizes the window, without moving it, to this outer size with the
    // frame known now.
    void ResizeOuter(QSize outer);
    // The smallest outer size the user can drag the window to; fitted again
    // whenever the frame changes.
    void SetMinimumOuter(QSize minimum);
    // At the first expose: gives the window this outer size, centred on its
    // screen's work area. When the frame arrives or changes later, the
    // placement is made again, as long as the user has not moved or resized
    // the window since.
    void PlaceWhenShown(QSize outer);
    // The same with a placement of the caller's: the client rectangle for
    // the frame known then.
    using Placer = std::function<QRect(const QMargins& frame)>;
    void PlaceWhenShown(Placer placer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Exposed();
    void FitMinimum();

    QWidget* m_window;
    bool m_watchingHandle = false;
    QSize m_minimumOuter;
    Placer m_placer;                   // empty: nothing to place
    std::optional<QMargins> m_fitted;  // the frame at the last expose
    std::optional<QRect> m_placed;     // the client rectangle the placement set
};
