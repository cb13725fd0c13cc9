#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;
class WindowFrame;

// Where a tool window (Evolve, Morph, the Map, the Library, Differences, the
// MIDI monitor) opens the first time. Every rectangle is an outer one, the
// window manager's frame included, in screen coordinates.
struct ToolPlacement {
    QRect main;         // the main window
    int mainTop = 0;    // how much of the main window's top (title bar and
                        // menu bar) stays clear when the tool must overlap it
    int mainRight = 0;  // and how much of its right (the command buttons)
    QRect work;         // the screen's work area
    QSize wanted;       // the tool window's own size
    QSize minimum;      // the smallest it can be made
};

// Beside the main window, top edges level: right of it where the work area
// has room, else left of it. Where neither side has room for the wanted
// width, the window narrows into the wider side, down to its minimum; where
// even that does not fit, it covers the main window's left part (the
// parameter list) below the menu bar, which keeps the command buttons on the
// right and the menus clear as far as the minimum size allows. Always wholly inside
// the work area.
QRect ToolWindowRect(const ToolPlacement& placement);

// The rectangle moved, and made smaller where it must, into the work area.
QRect ClampedToWork(QRect outer, const QRect& work);

// Gives a tool window of the main window its placement: beside the main
// window the first time, where the user left it after that (kept in the
// settings under "windows/<name>", fitted to the screen it opens on), and
// Escape closes it. The window, a top-level child of the main window, owns
// this object.
//
//   ToolWindow::Install(this, QStringLiteral("evolve"), {760, 620});
class ToolWindow : public QObject {
    Q_OBJECT
public:
    static ToolWindow* Install(QWidget* window, const QString& name, QSize wanted);

    // Grows a shown window to at least `size` (its client size, as sizeHint
    // gives it) where it is smaller, within the screen, moving it as little as
    // keeps it wholly on the screen: for a window whose contents grew.
    static void GrowTo(QWidget* window, QSize size);

    // The settings key of the window's geometry.
    QString Key() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolWindow(QWidget* window, QString name, QSize wanted);
    QRect Place(const QMargins& frame) const;
    void Save() const;

    QWidget* m_window;
    QString m_name;
    QSize m_wanted;
    QRect m_saved;  // where the user left it, as read at the start
    WindowFrame* m_frame = nullptr;  // the window is its parent
};
