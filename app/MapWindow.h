#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "MapColours.h"
#include "MapView.h"
#include "LibraryTypes.h"
#include "SoundMap.h"

class LibrarySounds;
class MapLegend;
class QComboBox;
class QLabel;
class QPushButton;
class QRubberBand;
class SoundSession;

// The map itself: it draws the points where picture/ puts them and turns
// the mouse and the keys into map views, selections and chosen sounds.
//
// Mouse: a click on a point chooses it, a double click chooses and sends
// it; a drag on empty space or with Shift selects the points in its band;
// a drag from a point, with Ctrl or with the middle button moves the map;
// the wheel zooms about the cursor. Keys: the arrows walk to the nearest
// point that way, Ctrl+arrows move the map, + and - zoom, Home shows it all.
class MapCanvas : public QWidget {
    Q_OBJECT
public:
    MapCanvas(LibrarySounds& sounds, QWidget* parent);

    // The sounds were read anew: the whole map in view.
    void Rebuild();
    // Sounds were added, placed on the axes there were unless the library
    // grew by half (SoundMap::Update).
    void Grow();
    void SetShown(std::optional<std::size_t> index);
    std::optional<std::size_t> Shown() const { return m_shown; }

    const picture::SoundMap& Map() const;
    const picture::MapView& View() const { return m_view; }
    // Where the sound's dot is drawn, in this widget's pixels.
    std::optional<QPoint> PixelOf(SoundId id) const;
    const std::vector<SoundId>& Selected() const { return m_selected; }
    void Select(std::vector<SoundId> ids);
    // Colours in place of the origins' (none: by origin again); they must be
    // for the sounds as they are now.
    void SetColours(std::optional<picture::MapColours> colours);
    const std::optional<picture::MapColours>& Colours() const { return m_colours; }

signals:
    void chosen(qint64 id);
    void chosenToSend(qint64 id);
    // The point under the mouse, or none (id 0).
    void hovered(qint64 id, QPoint global);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, Point, Pan, Band };
    std::optional<std::size_t> PointAt(QPoint pixel) const;
    void Fit();
    void SetView(const picture::MapView& view);
    void Walk(picture::Direction direction);

    LibrarySounds& m_sounds;
    std::size_t m_basis = 0;  // the map's basis when this view was fitted
    picture::MapView m_view;
    // Until the user zooms or moves the map, it fits the window.
    bool m_fitted = true;
    std::optional<std::size_t> m_shown;
    std::vector<SoundId> m_selected;
    Drag m_drag = Drag::None;
    QPoint m_pressAt, m_lastAt;
    std::optional<std::size_t> m_pressed;
    std::optional<std::size_t> m_hover;
    QRubberBand* m_band = nullptr;
    std::optional<picture::MapColours> m_colours;
};

// Library > Map: every kept sound a point, near where similar sounds lie,
// coloured by where it came from (or by category, or by whether it has a
// tag, a feature or a category the user picks), the starred ones ringed and the shown
// one marked as it changes. Hovering a point shows its name and card;
// choosing one loads it (as the Library window does); the selected ones
// can be starred and exported.
class MapWindow : public QWidget {
    Q_OBJECT
public:
    // Borrows both, which must outlive the window.
    MapWindow(SoundSession& session, LibrarySounds& sounds, QWidget* parent = nullptr);

    MapCanvas* Canvas() const { return m_canvas; }
    QComboBox* ColourBox() const { return m_colourBy; }
    QString MessageText() const;

    void StarSelected(bool starred);
    // Asks for a list and appends the selected sounds to it.
    void AddSelectedToList();
    // The selected sounds into one .syx file.
    void ExportTo(const QString& path);

signals:
    void loadSound(qint64 id);
    void loadAndSendSound(qint64 id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnChanged();
    void OnHover(qint64 id, QPoint global);
    void OnSelection();
    void ShowShown();
    void ShowMessage(const QString& text);
    void ContextMenu(QPoint at);
    // The Colour box's entries: origin, category, then every tag, feature
    // and category the library has.
    void FillColourBox();
    // The colours for the Colour box's choice, read again; soon: a burst of
    // changes reads once.
    void Recolour();
    void RecolourSoon();

    SoundSession& m_session;
    LibrarySounds& m_sounds;
    MapCanvas* m_canvas = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_star = nullptr;
    QPushButton* m_export = nullptr;
    QComboBox* m_colourBy = nullptr;
    MapLegend* m_legend = nullptr;
    QTimer m_recolour;
};
