/*
 * Draws the sound library as a map of dots that the user can zoom, pan and walk, and picks out
 * sounds to load, send, star, export or add to a list. The canvas turns mouse and key events into
 * signals carrying sound ids; the window passes these on, and the sound then shown comes back from
 * the session through ShowShown. Points and sounds share one index, which a reload can change, so
 * the selection is kept as ids while the shown and hovered dots are indices. Recolour works out
 * the colours, which the canvas owns and the legend borrows, so the canvas must get them first.
 */
#include "MapWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <cmath>
#include <utility>

#include "CardTip.h"
#include "ElidedLabel.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "ListsWindow.h"
#include "Origin.h"
#include "OutcomeText.h"
#include "PicturePaint.h"
#include "Sound.h"
#include "LibraryService.h"
#include "SoundSession.h"
#include "SoundSet.h"
#include "ToolWindow.h"

namespace {

// How near the mouse a dot must be to be pointed at, in pixels.
constexpr double kHitRadius = 6;
// One wheel notch or key press: a quarter closer or farther.
constexpr double kZoomStep = 1.25;

picture::MapPoint Pixel(QPointF p) {
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace

// The points' colours and the star ring, in a strip of the map's own
// background left of the map: drawn on the map, they covered its points
// once the user zoomed in.
class MapLegend : public QWidget {
public:
    // The opaque attribute stops Qt clearing the background first, so PaintMap has to fill the
    // whole strip. SetColours(nullptr) gives the strip its fixed width before the first layout.
    explicit MapLegend(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        SetColours(nullptr);
    }
    // Borrowed: the canvas holds them until the next call.
    void SetColours(const picture::MapColours* colours) {
        // Only the pointer is kept. Whoever replaces the canvas's colours must call this again
        // before the next paint, as Recolour does.
        m_colours = colours;
        setFixedWidth(picture::LegendWidth(fontMetrics(), colours));
        update();
    }

protected:
    // With no points and an empty SoundSet, PaintMap has only its background and the legend to
    // draw, so the strip matches the map beside it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        picture::PaintMap(painter, rect(), {}, picture::SoundSet(), picture::MapView(),
                          {.shown = std::nullopt, .selected = {}, .legend = true, .colours = m_colours});
    }

private:
    const picture::MapColours* m_colours = nullptr;
};

namespace {

// A combo box that reads its entries again as it opens: the tags and their
// counts change while the window is open.
class FreshComboBox : public QComboBox {
public:
    FreshComboBox(QWidget* parent, std::function<void()> fill) : QComboBox(parent), m_fill(std::move(fill)) {}
    void showPopup() override {
        // Filled before the base class opens the popup, which takes its size and its current row
        // from the entries.
        m_fill();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_fill;
};

// The number and its noun: 1 gives "1 sound", while 0 and 3 give "0 sounds" and "3 sounds".
QString Plural(std::size_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

}  // namespace

// Mouse tracking brings move events with no button held, which hovering needs, and strong focus
// lets the canvas take the keys after a click or Tab. The rubber band is a child, so Qt deletes it
// with the canvas, and it stays hidden until a drag shows it.
MapCanvas::MapCanvas(LibrarySounds& sounds, QWidget* parent) : QWidget(parent), m_sounds(sounds) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
}

const picture::SoundMap& MapCanvas::Map() const {
    return m_sounds.Map();
}

// Call after the sounds were replaced. The hovered index may now mean another sound and is
// dropped; selected ids keep their meaning, so only those no longer in the set go. No
// selectionChanged is emitted here: MapWindow::OnChanged calls OnSelection itself afterwards.
void MapCanvas::Rebuild() {
    m_hover.reset();
    const auto gone = std::remove_if(m_selected.begin(), m_selected.end(),
                                     [this](SoundId id) { return !m_sounds.Sounds().IndexOf(id); });
    m_selected.erase(gone, m_selected.end());
    // Read again after an import or a removal, the map lies where it lay:
    // the place the user zoomed into stays.
    if (m_fitted || Map().Points().empty())
        Fit();
    else
        update();
}

// Call when sounds were added to the map. A view the user chose is left alone even when the axes
// change, and a fitted view is kept as long as the basis is the same.
void MapCanvas::Grow() {
    // New axes turn the whole map: the view that fitted the old one would not.
    if (Map().Basis() != m_basis && m_fitted) Fit();
    update();
}

// Takes an index into the current sounds, or nothing when the shown sound is not on the map. An
// unchanged index costs no repaint.
void MapCanvas::SetShown(std::optional<std::size_t> index) {
    if (index == m_shown) return;
    m_shown = index;
    update();
}

// Empty when the sound is unknown or has no point at its index. Rounding is by floor because a
// bare cast goes towards zero: -0.5 would become 0, a pixel inside the widget, instead of -1.
std::optional<QPoint> MapCanvas::PixelOf(SoundId id) const {
    const std::optional<std::size_t> index = m_sounds.Sounds().IndexOf(id);
    if (!index || *index >= Map().Points().size()) return std::nullopt;
    const picture::MapPoint p = m_view.ToPixel(Map().Points()[*index]);
    return QPoint(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

// Replaces the selection, and emits even when the new one equals the old; an empty vector clears
// it.
void MapCanvas::Select(std::vector<SoundId> ids) {
    m_selected = std::move(ids);
    update();
    emit selectionChanged();
}

// A pixel's middle lies half a pixel in from its corner and the dot's middle a whole pixel from
// its point, so half a pixel is taken off: the mouse at (10, 10) is tested as (9.5, 9.5).
std::optional<std::size_t> MapCanvas::PointAt(QPoint pixel) const {
    // The dot covers the 2 × 2 pixels right of and below its point.
    return picture::HitTest(Map().Points(), m_view, Pixel(QPointF(pixel) - QPointF(0.5, 0.5)), kHitRadius);
}

// Sets m_view directly, since SetView would clear m_fitted. While that flag is set, Rebuild and
// resizeEvent fit the map again; the basis is remembered so that Grow can tell when the axes have
// turned.
void MapCanvas::Fit() {
    m_fitted = true;
    m_basis = Map().Basis();
    m_view = picture::MapView::Fit(picture::BoundsOf(Map().Points()), width(), height(), 16);
    update();
}

// The way in for every pan, zoom and reveal. Clearing m_fitted makes the view the user's own,
// which later resizes and reloads then keep until Fit is called again.
void MapCanvas::SetView(const picture::MapView& view) {
    m_fitted = false;
    m_view = view;
    update();
}

// Moves to the neighbouring point in one direction. It does not mark the new sound itself: it
// emits chosen, and the mark follows through SetShown once the session shows that sound.
void MapCanvas::Walk(picture::Direction direction) {
    const std::span<const picture::MapPoint> points = Map().Points();
    if (points.empty()) return;
    // From the shown sound, or, when it is not on the map, from the point
    // nearest the middle of the view.
    std::optional<std::size_t> from = m_shown;
    // The search radius is the canvas's diagonal, twice the distance from the middle to a corner,
    // so any point in view is within reach: at 200 by 150 the radius is 250 and a corner is 125
    // away.
    if (!from || *from >= points.size())
        from = picture::HitTest(points, m_view, Pixel(QPointF(width() / 2.0, height() / 2.0)),
                                std::hypot(width(), height()));
    if (!from) return;
    const std::optional<std::size_t> to = picture::Walk(points, *from, direction);
    if (!to) return;
    // The view is replaced only when its centre would move. Calling SetView for a point already in
    // view would needlessly end the fitted state.
    if (const picture::MapView revealing = m_view.Revealing(points[*to]); revealing.Centre() != m_view.Centre())
        SetView(revealing);
    emit chosen(m_sounds.Sounds().Id(*to));
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget is opaque to Qt, so this branch has to fill its own background before writing.
    // The text tells a library still being read from one that failed.
    if (!m_sounds.IsReady()) {
        painter.fillRect(rect(), palette().window());
        painter.drawText(rect(), Qt::AlignCenter,
                         m_sounds.Problem().isEmpty() ? QStringLiteral("Reading the library\u2026")
                                                      : QStringLiteral("The library could not be read: ") +
                                                            m_sounds.Problem());
        return;
    }
    // PaintMap takes indices, so the ids are looked up at each paint, and an id with no sound at
    // the moment is skipped.
    std::vector<std::size_t> selected;
    for (const SoundId id : m_selected)
        if (const std::optional<std::size_t> i = m_sounds.Sounds().IndexOf(id)) selected.push_back(*i);
    picture::PaintMap(painter, rect(), Map().Points(), m_sounds.Sounds(), m_view,
                      {.shown = m_shown, .selected = selected, .legend = false,
                       .colours = m_colours ? &*m_colours : nullptr});
}

// Replaces the colours the legend points to, so the legend must be given its pointer again right
// after. An empty optional makes paintEvent pass null.
void MapCanvas::SetColours(std::optional<picture::MapColours> colours) {
    m_colours = std::move(colours);
    update();
}

// A fitted map is fitted to the new size; a view the user chose is only adapted to it. Qt repaints
// after a resize, so the second branch needs no update.
void MapCanvas::resizeEvent(QResizeEvent*) {
    if (m_fitted)
        Fit();
    else
        m_view = m_view.Resized(width(), height());
}

// Decides what the press may become: the middle button or Ctrl+left pans, a plain left press on a
// dot is a click until it moves far enough, and a left press elsewhere opens a band. Other buttons
// start nothing.
void MapCanvas::mousePressEvent(QMouseEvent* event) {
    m_pressAt = m_lastAt = event->position().toPoint();
    m_pressed.reset();
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier))) {
        m_drag = Drag::Pan;
        return;
    }
    if (event->button() != Qt::LeftButton) {
        m_drag = Drag::None;
        return;
    }
    // Shift ignores the dot under the mouse, so that a band can be started where the dots lie
    // dense.
    m_pressed = event->modifiers().testFlag(Qt::ShiftModifier) ? std::nullopt : PointAt(m_pressAt);
    m_drag = m_pressed ? Drag::Point : Drag::Band;
    if (m_drag == Drag::Band) {
        // Shrunk to the press position before it is shown, or the band would appear for a moment
        // where the last one ended.
        m_band->setGeometry(QRect(m_pressAt, QSize()));
        m_band->show();
    }
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A press on a dot that travels the start distance becomes a pan and no longer chooses the
    // sound. The pan begins from the last position, not from the press: with a distance of 10, a
    // press at x = 100 moved to 106 and then 112 pans by 6.
    if (m_drag == Drag::Point && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        m_drag = Drag::Pan;
    if (m_drag == Drag::Pan) {
        SetView(m_view.Panned(at.x() - m_lastAt.x(), at.y() - m_lastAt.y()));
    } else if (m_drag == Drag::Band) {
        // Dragging up or left gives a negative size, which normalized turns into a proper
        // rectangle.
        m_band->setGeometry(QRect(m_pressAt, at).normalized());
    } else if (m_drag == Drag::None) {
        const std::optional<std::size_t> hover = PointAt(at);
        // Emitted only when the dot changes, because the window answers by reading the sound from
        // the library and building its card. Id 0 says that no dot is under the mouse.
        if (hover != m_hover) {
            m_hover = hover;
            emit hovered(hover ? m_sounds.Sounds().Id(*hover) : 0, event->globalPosition().toPoint());
        }
    }
    m_lastAt = at;
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Reset before anything is emitted, so that slots find the canvas idle. A pan falls through
    // both branches and leaves the selection as it was.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const QPoint at = event->position().toPoint();
    if (drag == Drag::Point && m_pressed) {
        emit chosen(m_sounds.Sounds().Id(*m_pressed));
    } else if (drag == Drag::Band) {
        m_band->hide();
        std::vector<SoundId> ids;
        // A click on empty space selects nothing: it clears the selection.
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            for (const std::size_t i : picture::PointsWithin(Map().Points(), m_view, Pixel(m_pressAt), Pixel(at)))
                ids.push_back(m_sounds.Sounds().Id(i));
        Select(std::move(ids));
    }
}

// Qt has already delivered the first press and release, so chosen was emitted once before this.
// The second press comes here instead of to mousePressEvent, so its release finds Drag::None and
// emits nothing more.
void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<std::size_t> hit = PointAt(event->position().toPoint()))
        emit chosenToSend(m_sounds.Sounds().Id(*hit));
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
    // Qt counts 120 for one notch of a common wheel, and finer wheels send parts of it. One notch
    // zooms by 1.25, a half (60) by about 1.12 and one notch back by 0.8, so small steps add up to
    // the same zoom as whole ones.
    const double notches = event->angleDelta().y() / 120.0;
    // A purely sideways turn has no vertical part; zooming by 1 would change nothing but still end
    // the fitted state.
    if (notches == 0) return;
    SetView(m_view.Zoomed(std::pow(kZoomStep, notches), Pixel(event->position())));
    event->accept();
}

void MapCanvas::keyPressEvent(QKeyEvent* event) {
    // Keys have no mouse position to zoom about, so the middle of the canvas serves.
    const picture::MapPoint middle = Pixel(QPointF(width() / 2.0, height() / 2.0));
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // A step of the map: an eighth of the window.
    const double dx = width() / 8.0, dy = height() / 8.0;
    switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is Shift with the equals key, so the bare key zooms in too.
        case Qt::Key_Equal:
            SetView(m_view.Zoomed(kZoomStep, middle));
            return;
        case Qt::Key_Minus:
            SetView(m_view.Zoomed(1 / kZoomStep, middle));
            return;
        case Qt::Key_Home:
            Fit();
            return;
        case Qt::Key_Left:
            // Panned moves the map as a drag does, so a positive dx pushes the dots right and
            // brings what lay to the left into view. On a canvas 800 wide, Ctrl+Left moves them
            // 100 pixels.
            ctrl ? SetView(m_view.Panned(dx, 0)) : Walk(picture::Direction::Left);
            return;
        case Qt::Key_Right:
            ctrl ? SetView(m_view.Panned(-dx, 0)) : Walk(picture::Direction::Right);
            return;
        case Qt::Key_Up:
            ctrl ? SetView(m_view.Panned(0, dy)) : Walk(picture::Direction::Up);
            return;
        case Qt::Key_Down:
            ctrl ? SetView(m_view.Panned(0, -dy)) : Walk(picture::Direction::Down);
            return;
        default:
            // Keys not used here go to the base class, which leaves them to the parent window.
            QWidget::keyPressEvent(event);
    }
}

// No more move events come once the mouse is outside, so the hover has to be ended here or the
// card's dot would count as still pointed at.
void MapCanvas::leaveEvent(QEvent*) {
    if (!m_hover) return;
    m_hover.reset();
    emit hovered(0, {});
}

// A window of its own even with a parent, borrowing the session and the sounds, which must outlive
// it. The widgets come before the connections, and the first OnChanged comes last of these because
// it reads the canvas, the legend, the labels and the colour box.
MapWindow::MapWindow(SoundSession& session, LibrarySounds& sounds, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_sounds(sounds) {
    setWindowTitle(QStringLiteral("Pelorin Map"));
    m_canvas = new MapCanvas(sounds, this);
    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    m_count = new QLabel(this);
    m_message = new ElidedLabel(this);
    m_star = new QPushButton(QStringLiteral("&Star Selected"), this);
    m_export = new QPushButton(QStringLiteral("&Export Selected\u2026"), this);
    m_colourBy = new FreshComboBox(this, [this] { FillColourBox(); });
    m_colourBy->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_colourBy->setMaximumWidth(260);
    m_colourBy->setToolTip(QStringLiteral("What the points' colours say"));
    auto* colourLabel = new QLabel(QStringLiteral("&Colour by:"), this);
    colourLabel->setBuddy(m_colourBy);
    m_legend = new MapLegend(this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(colourLabel);
    bottom->addWidget(m_colourBy);
    bottom->addWidget(m_count);
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_star);
    bottom->addWidget(m_export);
    auto* map = new QHBoxLayout;
    map->setSpacing(0);
    map->addWidget(m_legend);
    map->addWidget(m_canvas, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(map, 1);
    layout->addLayout(bottom);

    connect(&m_sounds, &LibrarySounds::changed, this, &MapWindow::OnChanged);
    connect(&m_sounds, &LibrarySounds::grown, this, [this] {
        m_canvas->Grow();
        ShowShown();
        RecolourSoon();
    });
    // Tags and categories change without the sounds changing.
    m_recolour.setSingleShot(true);
    // A single shot with no delay fires when control is back in the event loop, so a burst of
    // change signals costs one Recolour instead of one each.
    m_recolour.setInterval(0);
    connect(&m_recolour, &QTimer::timeout, this, &MapWindow::Recolour);
    LibraryService& library = m_session.Library();
    connect(&library, &LibraryService::soundsChanged, this, &MapWindow::RecolourSoon);
    connect(&library, &LibraryService::changedElsewhere, this, &MapWindow::RecolourSoon);
    // activated comes only from the user's choice, so clearing and refilling the box in
    // FillColourBox does not start a Recolour.
    connect(m_colourBy, &QComboBox::activated, this, &MapWindow::Recolour);
    // The box otherwise fills only as it opens; without this, Recolour would find no choice the
    // first time.
    FillColourBox();
    // Stars alter neither points nor colours, so a repaint is enough. qOverload picks the update
    // without arguments from its several forms.
    connect(&m_sounds, &LibrarySounds::starsChanged, m_canvas, qOverload<>(&QWidget::update));
    connect(&m_session, &SoundSession::shownChanged, this, &MapWindow::ShowShown);
    // An edit makes a sound the library does not hold (yet): the mark goes.
    connect(&m_session, &SoundSession::rowChanged, this, &MapWindow::ShowShown);
    connect(m_canvas, &MapCanvas::chosen, this, &MapWindow::loadSound);
    connect(m_canvas, &MapCanvas::chosenToSend, this, &MapWindow::loadAndSendSound);
    connect(m_canvas, &MapCanvas::hovered, this, &MapWindow::OnHover);
    connect(m_canvas, &MapCanvas::selectionChanged, this, &MapWindow::OnSelection);
    connect(m_canvas, &QWidget::customContextMenuRequested, this, &MapWindow::ContextMenu);
    connect(m_star, &QPushButton::clicked, this, [this] { StarSelected(true); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Sounds"), QString(),
                                                    QStringLiteral("SysEx files (*.syx)"));
        if (path.isEmpty()) return;
        // A name typed without a suffix gets one: "bank" becomes "bank.syx", while "bank.bin"
        // stays as it is.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".syx");
        ExportTo(path);
    });
    OnChanged();
    OnSelection();
    ToolWindow::Install(this, QStringLiteral("map"), {820, 640});
}

QString MapWindow::MessageText() const {
    return m_message->text();
}

// The sounds are asked for when the window is shown, not when it is built. The canvas takes the
// focus so that the arrow keys walk the map at once.
void MapWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_sounds.Load();
    m_canvas->setFocus();
}

// A tooltip is a window of its own, so it has to be told to go when the map does.
void MapWindow::hideEvent(QHideEvent* event) {
    QToolTip::hideText();
    QWidget::hideEvent(event);
}

// Rebuild comes first: it drops selected ids that are gone, which OnSelection then counts, and the
// index ShowShown sets belongs to the new sounds.
void MapWindow::OnChanged() {
    m_canvas->Rebuild();
    ShowShown();
    OnSelection();
    Recolour();
}

// Each entry carries its choice as a string list: {"origin"}, {"category"}, or {"label", name}.
// Recolour reads this data and not the text, whose count may change. If the labels cannot be read,
// the two fixed entries remain.
void MapWindow::FillColourBox() {
    // Taken before clear, which drops the current entry. On the first fill it is empty, and the
    // first entry, Origin, is chosen.
    const QStringList chosen = m_colourBy->currentData().toStringList();
    m_colourBy->clear();
    m_colourBy->addItem(QStringLiteral("Origin"), QStringList{QStringLiteral("origin")});
    m_colourBy->addItem(QStringLiteral("Category"), QStringList{QStringLiteral("category")});
    if (const LibraryResult<std::vector<LabelCount>> labels = m_session.Library().LabelCounts(); labels) {
        if (!labels->empty()) m_colourBy->insertSeparator(m_colourBy->count());
        for (const LabelCount& label : *labels) {
            const QString name = QString::fromStdString(label.name);
            const QString kind = label.kind == LabelKind::Tag       ? QStringLiteral("Tag")
                                 : label.kind == LabelKind::Feature ? QStringLiteral("Feature")
                                                                    : QStringLiteral("Category");
            m_colourBy->addItem(QStringLiteral("%1: %2 (%3)").arg(kind, name).arg(label.count),
                                QStringList{QStringLiteral("label"), name});
        }
    }
    // The choice stays while its label is there (the separator has no data).
    int again = 0;
    // Compared by data, so "Tag: Warm (3)" is found again as "Tag: Warm (4)". A label that is gone
    // leaves index 0, Origin.
    for (int i = 0; i < m_colourBy->count(); ++i)
        if (!chosen.isEmpty() && m_colourBy->itemData(i).toStringList() == chosen) again = i;
    m_colourBy->setCurrentIndex(again);
}

void MapWindow::RecolourSoon() {
    m_recolour.start();
}

// Origin matches neither branch and leaves the colours empty, as do sounds not yet read and a
// failed library call; canvas and legend then both get null. Once the sounds are there, OnChanged
// calls this again.
void MapWindow::Recolour() {
    const QStringList choice = m_colourBy->currentData().toStringList();
    std::optional<picture::MapColours> colours;
    QString problem;
    if (m_sounds.IsReady() && !choice.isEmpty()) {
        if (choice.front() == QStringLiteral("category")) {
            const LibraryResult<std::vector<SoundCategory>> categories = m_session.Library().Categories();
            if (categories)
                colours = picture::ColoursByCategory(m_sounds.Sounds(), *categories);
            else
                problem = QString::fromStdString(outcome::Sentence(categories.error().message));
        } else if (choice.size() == 2) {
            const std::string label = choice[1].toStdString();
            const LibraryResult<std::vector<SoundId>> ids = m_session.Library().LabelledIds(label);
            if (ids)
                colours = picture::ColoursByLabel(m_sounds.Sounds(), label, *ids);
            else
                problem = QString::fromStdString(outcome::Sentence(ids.error().message));
        }
    }
    // The canvas takes ownership first, and the legend is then pointed at the canvas's copy. In
    // the other order the legend would keep a pointer to the colours just replaced.
    m_canvas->SetColours(std::move(colours));
    m_legend->SetColours(m_canvas->Colours() ? &*m_canvas->Colours() : nullptr);
    if (!problem.isEmpty()) ShowMessage(problem);
}

// Also refreshes the count, so it serves both a new shown sound and a changed library. With two
// damaged sounds the label reads, say, "120 sounds; 2 damaged sounds left out"; before the sounds
// are ready it is empty.
void MapWindow::ShowShown() {
    m_canvas->SetShown(m_sounds.ShownIndex());
    QString count = m_sounds.IsReady() ? Plural(m_sounds.Sounds().Size(), "sound", "sounds") : QString();
    // Damaged sounds have no place: the map says how many it left out.
    if (const std::size_t damaged = m_sounds.IsReady() ? m_sounds.Sounds().DamagedLeftOut() : 0; damaged > 0)
        count += QStringLiteral("; %1 left out").arg(Plural(damaged, "damaged sound", "damaged sounds"));
    m_count->setText(count);
}

void MapWindow::OnSelection() {
    const bool any = !m_canvas->Selected().empty();
    m_star->setEnabled(any);
    m_export->setEnabled(any);
    // An emptied selection writes nothing, so the last message, such as an export's result, stays
    // readable.
    if (any) ShowMessage(Plural(m_canvas->Selected().size(), "sound selected", "sounds selected"));
}

void MapWindow::ShowMessage(const QString& text) {
    m_message->setText(text);
}

void MapWindow::OnHover(qint64 id, QPoint global) {
    // Id 0, sent when the mouse leaves a dot, becomes an error without asking the library. It then
    // takes the same path as a sound that cannot be read or parsed: the card is hidden.
    const LibraryResult<LibrarySound> got =
        id != 0 ? m_session.Library().Get(id) : LibraryError{LibraryFailure::NotFound, {}};
    const std::optional<Sound> sound =
        got ? Sound::FromMessage(got->message.data(), got->message.size()) : std::nullopt;
    if (!sound) {
        QToolTip::hideText();
        return;
    }
    const QString title =
        QString::fromStdString(got->row.name) + (got->row.starred ? QStringLiteral("  \u2605") : QString());
    QToolTip::showText(global, CardToolTip(title, *sound), m_canvas);
}

void MapWindow::ContextMenu(QPoint at) {
    if (m_canvas->Selected().empty()) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Star"), this, [this] { StarSelected(true); });
    menu.addAction(QStringLiteral("&Unstar"), this, [this] { StarSelected(false); });
    // Goes through the button, so the menu and the button share one file dialog and one rule for
    // the suffix.
    menu.addAction(QStringLiteral("&Export\u2026"), m_export, &QPushButton::click);
    menu.addAction(QStringLiteral("Add to &List\u2026"), this, &MapWindow::AddSelectedToList);
    // The position comes in the canvas's coordinates, so the canvas must map it, not the window.
    // exec returns when the menu closes, so the menu can live on the stack.
    menu.exec(m_canvas->mapToGlobal(at));
}

void MapWindow::AddSelectedToList() {
    // An empty answer means the user cancelled, and the message already shown stays.
    if (const QString said = AddToListAsked(this, m_session.Library(), m_canvas->Selected()); !said.isEmpty())
        ShowMessage(said);
}

void MapWindow::StarSelected(bool starred) {
    // A copy, so the count in the message is still that of the sounds passed on, even if signals
    // from the library change the selection meanwhile.
    const std::vector<SoundId> ids = m_canvas->Selected();
    if (ids.empty()) return;
    const LibraryResult<void> done = m_session.Library().SetStarred(ids, starred);
    if (!done) {
        ShowMessage(QString::fromStdString(outcome::Sentence(done.error().message)));
        return;
    }
    ShowMessage(starred ? QStringLiteral("Starred %1").arg(Plural(ids.size(), "sound", "sounds"))
                        : QStringLiteral("Unstarred %1").arg(Plural(ids.size(), "sound", "sounds")));
}

void MapWindow::ExportTo(const QString& path) {
    if (m_canvas->Selected().empty()) return;
    // The message uses the number the export reports as written, not the size of the selection.
    const LibraryResult<std::size_t> written = ExportBankTo(m_session.Library(), m_canvas->Selected(), path.toStdString());
    ShowMessage(written ? QStringLiteral("Exported %1 to %2").arg(Plural(*written, "sound", "sounds"), path)
                        : QString::fromStdString(outcome::Sentence(written.error().message)));
}
