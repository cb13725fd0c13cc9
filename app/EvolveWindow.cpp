/*
 * Shows the current generation of an evolve run as a grid of tiles and turns clicks and keys into
 * calls on the EvolveSession. The session holds the run, its picks and the tile on the synth; the
 * window itself remembers only the chosen tile, which Space and Enter act on. A command changes
 * the session, the session's changed signal leads to Refresh, and Refresh gives the tiles their
 * candidates and sets which buttons are enabled. The tiles keep copies of what they draw and
 * report back by index.
 */
#include "EvolveWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "ElidedLabel.h"
#include "EvolveSession.h"
#include "PicturePaint.h"
#include "ToolWindow.h"

namespace {

constexpr int kColumns = 4;
constexpr int kTextLine = 16;
// Left of the text: the tile's frame and margin; right of it the same, and
// on the name line the note that marks the tile the synth holds.
constexpr int kTextInset = 6;
const QString kHeldMark = QStringLiteral("\u266A");
// A name as wide as names get (digits are the widest characters of most
// fonts), for the tile's size.
const QString kWidestName = QStringLiteral("10  00/00/00-000 RND");

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A parent carried over gets fixed words whatever its count. A candidate without a count gets an
// empty line, which is not the same as a count of 0, shown as "0 rows differ".
QString DiffersText(const Candidate& candidate) {
    if (candidate.kind == CandidateKind::Parent) return QStringLiteral("first pick, unchanged");
    if (!candidate.differences) return {};
    const std::size_t n = *candidate.differences;
    return n == 1 ? QStringLiteral("1 row differs") : QStringLiteral("%1 rows differ").arg(n);
}

}  // namespace

// The widest of the sample texts sets the width, plus both insets and 4 to spare, but never below
// 170: a text of 200 gives 200 + 12 + 4 = 216, one of 150 gives 166 and so 170.
QSize EvolveTile::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int text = std::max({metrics.horizontalAdvance(kWidestName + QStringLiteral("  ") + kHeldMark),
                               metrics.horizontalAdvance(QStringLiteral("first pick, unchanged")),
                               metrics.horizontalAdvance(QStringLiteral("100 rows differ"))});
    return {std::max(170, text + 2 * kTextInset + 4), 132};
}

QString EvolveTile::ShownNameLine() const {
    // Room for the note is kept whether or not the tile is held, so the name does not shorten when
    // the tile is played.
    const int room = width() - 2 * kTextInset - fontMetrics().horizontalAdvance(QStringLiteral("  ") + kHeldMark);
    return fontMetrics().elidedText(QStringLiteral("%1  %2").arg(m_index + 1).arg(m_name), Qt::ElideRight, room);
}

QString EvolveTile::ShownDiffersLine() const {
    return fontMetrics().elidedText(m_differs, Qt::ElideRight, width() - 2 * kTextInset);
}

EvolveTile::EvolveTile(std::size_t index, QWidget* parent) : QWidget(parent), m_index(index) {
    setFocusPolicy(Qt::StrongFocus);
    // Smaller than the size hint, so the user can shrink the window; the two text lines are then
    // elided.
    setMinimumSize(120, 96);
}

// Copies all that painting needs, so paintEvent never looks at the run, which may have moved on. A
// rank of 0 means not picked and draws no badge.
void EvolveTile::Show(const Candidate& candidate, int rank, bool held) {
    m_card = picture::SoundCardGeometry(candidate.sound.Values());
    m_name = Text(candidate.Name());
    m_differs = DiffersText(candidate);
    m_rank = rank;
    m_held = held;
    setToolTip(QStringLiteral("Tile %1: %2%3")
                   .arg(m_index + 1)
                   .arg(m_name.trimmed(), held ? QStringLiteral(" (on the synth)") : QString()));
    update();
}

void EvolveTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.fillRect(whole, palette().base());
    // The card gets what the two text lines leave. In a tile of 170 x 132, whole is 166 x 128 and
    // the card 158 x 88; the text lines start at 96 and 112 and end at 128, inside the frame's
    // bottom edge at 130.
    const QRectF card(whole.left() + 4, whole.top() + 4, whole.width() - 8, whole.height() - 8 - 2 * kTextLine);
    picture::PaintCard(painter, card, m_card);

    painter.setPen(palette().text().color());
    const QRectF nameLine(whole.left() + 4, card.bottom() + 2, whole.width() - 8, kTextLine);
    painter.drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter, ShownNameLine());
    painter.drawText(nameLine.translated(0, kTextLine), Qt::AlignLeft | Qt::AlignVCenter, ShownDiffersLine());

    if (m_rank > 0) {
        // Save and restore keep the badge's bold font and its brush from reaching the drawing
        // below.
        painter.save();
        const QRectF badge(card.left() + 2, card.top() + 2, 20, 20);
        painter.setBrush(palette().highlight());
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(badge);
        painter.setPen(palette().highlightedText().color());
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(badge, Qt::AlignCenter, QString::number(m_rank));
        painter.restore();
    }
    // The tile the synth holds: a thick frame and a note; the focused one a
    // dotted frame.
    painter.setBrush(Qt::NoBrush);
    if (m_held) {
        painter.setPen(QPen(palette().highlight().color(), 4));
        // A pen 4 wide reaches 2 to each side of its line. Moved in by 1, the frame covers 1 to 5
        // from the tile's edge, so it is not clipped.
        painter.drawRect(whole.adjusted(1, 1, -1, -1));
        painter.drawText(nameLine, Qt::AlignRight | Qt::AlignVCenter, kHeldMark);
    } else {
        painter.setPen(QPen(palette().mid().color(), 1));
        painter.drawRect(whole);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().text().color(), 1, Qt::DotLine));
        // 5 from the tile's edge, along the inner side of the thick frame, so a tile that is both
        // held and focused shows both.
        painter.drawRect(whole.adjusted(3, 3, -3, -3));
    }
}

void EvolveTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Focus comes first: if the tile did not have it, focused makes the tile the chosen one before
    // clicked plays it. On a tile that already has the focus only clicked is sent, so a second
    // click plays it again.
    setFocus(Qt::MouseFocusReason);
    emit clicked(m_index);
}

void EvolveTile::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Reaching a tile with Tab chooses it without playing it.
    emit focused(m_index);
    update();
}

EvolveWindow::EvolveWindow(EvolveSession& evolve, LibrarySelection selection, QWidget* parent)
    : QWidget(parent, Qt::Window), m_evolve(evolve), m_selection(std::move(selection)) {
    setWindowTitle(QStringLiteral("Pelorin Evolve"));

    auto* starts = new QHBoxLayout;
    starts->addWidget(new QLabel(QStringLiteral("Start from:"), this));
    auto* fromShown = new QPushButton(QStringLiteral("&Shown Sound"), this);
    auto* fromLibrary = new QPushButton(QStringLiteral("&Library Selection"), this);
    auto* fromRandom = new QPushButton(QStringLiteral("R&andom Sounds"), this);
    for (QPushButton* button : {fromShown, fromLibrary, fromRandom}) starts->addWidget(button);
    starts->addStretch();
    connect(fromShown, &QPushButton::clicked, this, &EvolveWindow::StartFromShown);
    connect(fromLibrary, &QPushButton::clicked, this, &EvolveWindow::StartFromLibrary);
    connect(fromRandom, &QPushButton::clicked, this, &EvolveWindow::StartRandom);

    m_generation = new QLabel(this);
    m_grid = new QGridLayout;
    m_grid->setSpacing(4);
    // Tiles for the largest generation are made once and live as long as the window; Refresh hides
    // those beyond the current count. With 4 columns, tile 5 lands in row 1, column 1.
    for (std::size_t i = 0; i < EvolveRun::kMoreTiles; ++i) {
        auto* tile = new EvolveTile(i, this);
        m_grid->addWidget(tile, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
        connect(tile, &EvolveTile::clicked, this, &EvolveWindow::Audition);
        connect(tile, &EvolveTile::focused, this, [this](std::size_t index) {
            m_chosen = index;
            Refresh();
        });
        m_tiles.push_back(tile);
    }

    auto* commands = new QHBoxLayout;
    // Each of these has up to two keys: the ampersand gives Alt and the letter, and the key
    // sequence gives the plain key named in brackets. More has an empty sequence and so only the
    // first.
    m_breed = AddButton(QStringLiteral("&Breed (B)"), QKeySequence(Qt::Key_B), &EvolveWindow::Breed);
    m_retry = AddButton(QStringLiteral("&Retry (R)"), QKeySequence(Qt::Key_R), &EvolveWindow::Retry);
    m_more = AddButton(QStringLiteral("&More"), QKeySequence(), &EvolveWindow::More);
    m_back = AddButton(QStringLiteral("Bac&k (Backspace)"), QKeySequence(Qt::Key_Backspace), &EvolveWindow::Back);
    m_forward =
        AddButton(QStringLiteral("&Forward"), QKeySequence(Qt::SHIFT | Qt::Key_Backspace), &EvolveWindow::Forward);
    m_use = AddButton(QStringLiteral("&Use (Enter)"), QKeySequence(Qt::Key_Return), &EvolveWindow::Use);
    for (QPushButton* button : {m_breed, m_retry, m_more, m_back, m_forward, m_use}) commands->addWidget(button);

    // Keys that play a tile and pick it, with no button of their own.
    const auto key = [this](const QList<QKeySequence>& keys, const std::function<void()>& run) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    };
    for (int n = 0; n < 10; ++n) {
        // Keys 1 to 9 play tiles 0 to 8 and key 0 plays tile 9, the tenth. Tiles after that have
        // no key and are reached by click or Tab.
        const std::size_t tile = n == 0 ? 9 : static_cast<std::size_t>(n - 1);
        key({QKeySequence(Qt::Key_0 + n)}, [this, tile] { Audition(tile); });
    }
    key({QKeySequence(Qt::Key_Space)}, [this] { TogglePick(); });
    // Qt tells the keypad's Enter from the main Return key, which the Use button has, so both are
    // bound.
    key({QKeySequence(Qt::Key_Enter)}, [this] { Use(); });

    m_statusPane = new ElidedLabel(this);
    m_status.SetPane(m_statusPane);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(starts);
    layout->addWidget(m_generation);
    layout->addLayout(m_grid, 1);
    layout->addLayout(commands);
    layout->addWidget(m_statusPane);

    connect(&m_evolve, &EvolveSession::changed, this, &EvolveWindow::Refresh);
    // Before the size is asked for, because the layout counts only tiles that are not hidden, and
    // Refresh decides which those are.
    Refresh();
    ToolWindow::Install(this, QStringLiteral("evolve"), sizeHint());
    m_status.Show(m_evolve.Run().Empty() ? QStringLiteral("Start from the shown sound, the Library selection or "
                                                          "random sounds")
                                         : QStringLiteral("Ready"));
}

// The key hangs on an action of the window, not on the button. Disabling the button leaves the
// action enabled, so a command can still be run by its key while its button is grey and has to
// handle a refusal itself.
QPushButton* EvolveWindow::AddButton(const QString& text, const QKeySequence& key, void (EvolveWindow::*run)()) {
    auto* button = new QPushButton(text, this);
    // Space and Enter belong to the tiles, whatever button was clicked last.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, run);
    if (!key.isEmpty()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    }
    return button;
}

// For example "Generation 2, bred from 1 pick (step 4 of 5)". The empty run is answered first, as
// it has no current generation to describe.
QString EvolveWindow::GenerationText() const {
    const EvolveRun& run = m_evolve.Run();
    if (run.Empty()) return QStringLiteral("No generation yet");
    const Generation& g = run.Current();
    // The generation is the one the library records for a kept child (1
    // for children of the start); Retry makes another of the same number,
    // so Back and Forward count steps of the run instead.
    const QString what = g.parents.empty()
                             ? QStringLiteral("The sounds the run started from")
                             : QStringLiteral("Generation %1, bred from %2 pick%3")
                                   .arg(g.depth)
                                   .arg(g.parents.size())
                                   .arg(g.parents.size() == 1 ? QString() : QStringLiteral("s"));
    return QStringLiteral("%1 (step %2 of %3)").arg(what).arg(run.CurrentIndex() + 1).arg(run.Generations().size());
}

// Brings the whole window in line with the run. It may be called at any time and more than once
// for one change, since it reads everything anew and sends nothing to the synth.
void EvolveWindow::Refresh() {
    const EvolveRun& run = m_evolve.Run();
    const std::size_t count = run.Empty() ? 0 : run.Current().candidates.size();
    const std::optional<std::size_t> held = m_evolve.HeldTile();
    // Another generation: the chosen tile is the one the synth holds there,
    // never a number left over from the generation before.
    const std::optional<std::size_t> generation = run.Empty() ? std::nullopt : std::optional(run.CurrentIndex());
    if (generation != m_generationShown) {
        m_generationShown = generation;
        m_chosen = held;
    }
    // Worked out before the loop below shows the tiles. isHidden is used rather than isVisible,
    // which is false for every tile while the window itself is not yet on screen.
    const bool grew = std::any_of(m_tiles.begin(), m_tiles.end(),
                                  [count](const EvolveTile* tile) { return tile->Index() < count && tile->isHidden(); });
    for (EvolveTile* tile : m_tiles) {
        const std::size_t i = tile->Index();
        tile->setVisible(i < count);
        // When no tile is held the optional is empty and equals no index, so no tile gets the
        // thick frame.
        if (i < count) tile->Show(run.Current().candidates[i], run.RankOf(i), held == i);
    }
    // Tiles that appear (the first generation, More) get their whole names.
    if (grew) ToolWindow::GrowTo(this, sizeHint());
    m_generation->setText(GenerationText());
    // Retry and More need parents to breed from, which the random sounds that start a run do not
    // have. The count is tested first in these conditions because an empty run has no current
    // generation to ask.
    const bool bred = count > 0 && !run.Current().parents.empty();
    m_breed->setEnabled(count > 0 && !run.Current().picks.empty());
    m_retry->setEnabled(bred);
    m_more->setEnabled(bred && count < EvolveRun::kMoreTiles);
    m_back->setEnabled(count > 0 && run.CurrentIndex() > 0);
    // Adding 1 to the index avoids taking 1 from an unsigned size: at index 4 of 5, 5 < 5 is false
    // and Forward is off.
    m_forward->setEnabled(count > 0 && run.CurrentIndex() + 1 < run.Generations().size());
    // Use needs only a chosen tile, picked or not.
    m_use->setEnabled(m_chosen.has_value());
}

void EvolveWindow::Say(const QString& text) { m_status.Show(text); }

// After the outcome, in the main window's words for a sound not kept.
void EvolveWindow::TellNotKept(const CandidateOutcome& outcome) {
    // Adds to the status text instead of replacing it, so callers put up their main message first.
    if (outcome.notKept)
        m_status.AddFailure(QStringLiteral("not kept in the library: ") + Text(outcome.notKept->message));
}

void EvolveWindow::StartFromShown() {
    m_evolve.StartFromShown();
    Say(QStringLiteral("Bred from the shown sound"));
}

void EvolveWindow::StartFromLibrary() {
    // Without a selection function the list is empty and falls under the same message as too few
    // sounds.
    const std::vector<SoundId> ids = m_selection ? m_selection() : std::vector<SoundId>{};
    if (ids.size() < 2 || ids.size() > kMaxParents) {
        m_status.Fail(QStringLiteral("Select 2 to 4 sounds in the Library window first (Library > Show Library)"));
        return;
    }
    // On failure the reason from the library is shown and the method ends before the message of
    // success.
    const LibraryResult<void> started = m_evolve.StartFrom(ids);
    if (!started) {
        m_status.Fail(QStringLiteral("Not started: ") + Text(started.error().message));
        return;
    }
    Say(QStringLiteral("Bred from %1 sounds of the library").arg(ids.size()));
}

void EvolveWindow::StartRandom() {
    m_evolve.StartRandom();
    Say(QStringLiteral("Random sounds"));
}

// Reached from both a click and the number keys, so the tile may lie beyond the current
// generation, as with key 0 when there are fewer than ten tiles. Then nothing is chosen anew, and
// the text replaces "Sending...".
void EvolveWindow::Audition(std::size_t tile) {
    m_status.Busy(QStringLiteral("Sending..."));
    const std::optional<CandidateOutcome> outcome = m_evolve.Audition(tile);
    if (!outcome) {
        Say(QStringLiteral("No tile %1 in this generation").arg(tile + 1));
        return;
    }
    // Chosen before Refresh, which enables Use by it. A number key does not move the focus, so
    // this is what makes Space and Enter act on the tile just played.
    m_chosen = tile;
    Refresh();
    m_status.Sent(*outcome->sent);
    TellNotKept(*outcome);
}

void EvolveWindow::TogglePick() {
    if (!m_chosen) {
        Say(QStringLiteral("Play a tile first (a click, or 1-9, 0), then Space picks it"));
        return;
    }
    // A refusal means the picks are full. A tile already picked can still be toggled, which frees
    // a place.
    if (!m_evolve.TogglePick(*m_chosen)) {
        m_status.Fail(
            QStringLiteral("At most %1 picks: Space on a picked tile takes its pick away").arg(EvolveRun::kMaxPicks));
        return;
    }
    // Read after the toggle: a rank above 0 means the tile was just picked, and 0 that its pick
    // was taken away.
    const int rank = m_evolve.Run().RankOf(*m_chosen);
    Say(rank > 0 ? QStringLiteral("Tile %1 picked, rank %2").arg(*m_chosen + 1).arg(rank)
                 : QStringLiteral("Tile %1 no longer picked").arg(*m_chosen + 1));
}

// B works without a pick too, so the refusal is answered with what to do first.
void EvolveWindow::Breed() {
    if (!m_evolve.Breed()) {
        Say(QStringLiteral("Pick 1 to 3 tiles first (Space)"));
        return;
    }
    Say(QStringLiteral("Bred a new generation"));
}

void EvolveWindow::Retry() {
    // A refusal stays silent and leaves the status as it was; the same goes for More, Back and
    // Forward.
    if (m_evolve.Retry()) Say(QStringLiteral("The same parents, new children"));
}

void EvolveWindow::More() {
    // The number told is what More adds to the first tiles, not the new total.
    if (m_evolve.More()) Say(QStringLiteral("%1 more children").arg(EvolveRun::kMoreTiles - EvolveRun::kTiles));
}

void EvolveWindow::Back() {
    // The text is made after the step, so it names the generation now shown.
    if (m_evolve.Back()) Say(GenerationText());
}

void EvolveWindow::Forward() {
    if (m_evolve.Forward()) Say(GenerationText());
}

void EvolveWindow::Use() {
    if (!m_chosen) {
        Say(QStringLiteral("Play a tile first, then Enter shows it in the main window"));
        return;
    }
    // Uses the chosen tile, which can differ from the one on the synth when Tab has moved the
    // focus since the last play.
    const std::optional<CandidateOutcome> outcome = m_evolve.Use(*m_chosen);
    if (!outcome) return;
    Say(QStringLiteral("Tile %1 is shown in the main window (Undo takes it back)").arg(*m_chosen + 1));
    // After Say, which would otherwise replace the note about the library.
    TellNotKept(*outcome);
}
