/*
 * Lets the user pick two sounds, A and B, and slide between them while the synth follows. The
 * sounds and the position live in MorphSession; the window passes slider moves and choices to it
 * and redraws from its signals, so the labels show the session's state rather than the widgets'
 * own. Each of the three sources for A and B (shown sound, history, library) hands over a sound
 * with a text saying where it came from. Signals from SoundSession refresh the names alone, since
 * a change in the main window can alter how A and B are described.
 */
#include "MorphWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "MorphSession.h"
#include "OutcomeText.h"
#include "LibraryService.h"
#include "SoundSession.h"
#include "ToolWindow.h"

namespace {

// The history's menu lists this many of the latest sounds.
constexpr std::size_t kHistoryShown = 20;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The time a sound was taken, which stays true as the sources change.
QString Now() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

// What A or B is now: "the shown sound" only while it still is; once the
// main window shows another, where it came from and when.
QString MorphWindow::Describe(const std::optional<Sound>& sound, const QString& from) const {
    if (!sound) return QStringLiteral("(not set)");
    // The sounds are compared by value, so A reads as the shown sound again if the main window
    // returns to an equal one. The text in from is the fallback and was fixed when the sound was
    // set.
    const QString what = *sound == m_session.Shown() ? QStringLiteral("the shown sound") : from;
    return Text(sound->Name()).trimmed() + QStringLiteral("  \u2014 ") + what;
}

MorphWindow::MorphWindow(SoundSession& session, MorphSession& morph, Selection selection, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_morph(morph), m_selection(std::move(selection)) {
    setWindowTitle(QStringLiteral("Morph"));
    auto* layout = new QVBoxLayout(this);
    auto* sounds = new QGridLayout;
    const auto addSound = [&](int line, const QString& title, bool a) {
        sounds->addWidget(new QLabel(title, this), line, 0);
        auto* name = new QLabel(this);
        name->setMinimumWidth(260);
        sounds->addWidget(name, line, 1);
        auto* set = new QPushButton(a ? QStringLiteral("Set &A") : QStringLiteral("Set &B"), this);
        auto* menu = new QMenu(set);
        // The menu is filled each time it opens, so it offers the history and the library's state
        // as they are at that moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, a] { FillSetMenu(menu, a); });
        set->setMenu(menu);
        sounds->addWidget(set, line, 2);
        return name;
    };
    m_a = addSound(0, QStringLiteral("A:"), true);
    m_b = addSound(1, QStringLiteral("B:"), false);
    layout->addLayout(sounds);

    auto* line = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(10);
    m_slider->setAccessibleName(QStringLiteral("Morph position"));
    line->addWidget(m_slider, 1);
    m_position = new QLabel(this);
    // Room for the widest text is reserved, so the slider does not change length as the number
    // goes from one digit to three.
    m_position->setMinimumWidth(m_position->fontMetrics().horizontalAdvance(QStringLiteral("100 %  ")));
    line->addWidget(m_position);
    layout->addLayout(line);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    auto* play = new QPushButton(QStringLiteral("&Play Test Note"), this);
    m_use = new QPushButton(QStringLiteral("&Use"), this);
    m_use->setToolTip(QStringLiteral("Show this sound in the main window (Enter)"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(play);
    buttons->addStretch(1);
    buttons->addWidget(m_use);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Every move asks for its position; the session sends the latest when
    // the cable is free, so a drag never queues sends.
    connect(m_slider, &QSlider::valueChanged, &m_morph, &MorphSession::MoveTo);
    // The hand let go: the position the synth holds is kept (keys rest
    // for a second first, which the morph times itself).
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // The position is passed once more before Rest, so that Rest follows the place where the
        // slider was let go.
        m_morph.MoveTo(m_slider->value());
        m_morph.Rest();
    });
    connect(&m_morph, &MorphSession::changed, this, &MorphWindow::ShowSounds);
    for (auto signal : {&SoundSession::shownChanged, &SoundSession::nameChanged})
        connect(&m_session, signal, this, &MorphWindow::ShowNames);
    connect(&m_session, &SoundSession::rowChanged, this, &MorphWindow::ShowNames);
    connect(&m_morph, &MorphSession::sent, this, &MorphWindow::ShowSent);
    connect(play, &QPushButton::clicked, this, &MorphWindow::Play);
    connect(m_use, &QPushButton::clicked, this, [this] {
        if (m_morph.Use()) m_status->setText(QStringLiteral("Shown in the main window"));
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut. Both
    // go through the button's click(), which does nothing while the button is disabled, that is
    // until A and B are both set.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, m_use, &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, this, &MorphWindow::Play);

    // A first morph from the shown sound to the one before it.
    if (!m_morph.A()) SetFromShown(true);
    // Entry 1 exists only when the history holds at least two sounds; with fewer, B stays unset. A
    // and B that the session already has are left alone, so a reopened window continues the same
    // morph.
    if (!m_morph.B() && m_session.History().size() > 1) SetFromHistory(false, 1);
    m_slider->setValue(m_morph.Position());
    // If the session already had both sounds, nothing above need have made it emit changed, so the
    // first display is asked for here.
    ShowSounds();
    // With the focus on the slider, the arrow keys move the morph by 1 and the page keys by 10 as
    // soon as the window opens.
    m_slider->setFocus();
    ToolWindow::Install(this, QStringLiteral("morph"), sizeHint());
}

QString MorphWindow::StatusText() const { return m_status->text(); }
QString MorphWindow::AText() const { return m_a->text(); }
QString MorphWindow::BText() const { return m_b->text(); }

void MorphWindow::FillSetMenu(QMenu* menu, bool a) {
    menu->clear();
    menu->addAction(QStringLiteral("The &Shown Sound"), this, [this, a] { SetFromShown(a); });
    QMenu* history = menu->addMenu(QStringLiteral("From the &History"));
    const std::vector<Bytes>& entries = m_session.History();
    for (std::size_t i = 0; i < std::min(entries.size(), kHistoryShown); ++i) {
        // An entry that does not parse as a sound is left out, but the others keep the numbers of
        // their places: if the second is unreadable, the menu reads 1, 3, 4. The action carries
        // the index i, not the printed number.
        const std::optional<Sound> sound = Sound::FromMessage(entries[i].data(), entries[i].size());
        if (!sound) continue;
        history->addAction(QStringLiteral("%1. %2").arg(i + 1).arg(Text(sound->Name()).trimmed()), this,
                           [this, a, i] { SetFromHistory(a, i); });
    }
    history->setEnabled(!history->isEmpty());
    menu->addAction(QStringLiteral("The &Library Selection"), this, [this, a] { SetFromLibrary(a); })
        ->setEnabled(m_session.Library().IsOpen());
}

// Stores the shown sound as it is now, together with the time; later changes in the main window
// reach A or B only by setting it again. With KeptId 42 and no edits the id passed is 42; with
// edits, or a KeptId of 0, there is none.
void MorphWindow::SetFromShown(bool a) {
    const QString from = QStringLiteral("shown in the main window at %1").arg(Now());
    // Its id only while the library holds exactly it.
    const std::optional<SoundId> id =
        m_session.KeptId() != 0 && !m_session.ShownIsEdited() ? std::optional<SoundId>(m_session.KeptId()) : std::nullopt;
    a ? m_morph.SetA(m_session.Shown(), from, id) : m_morph.SetB(m_session.Shown(), from, id);
}

void MorphWindow::SetFromHistory(bool a, std::size_t entry) {
    const std::vector<Bytes>& entries = m_session.History();
    // The index was taken when the menu was filled, so it is checked against the history as it
    // stands now. An index out of range or an unreadable entry leaves A or B as it was.
    if (entry >= entries.size()) return;
    const std::optional<Sound> sound = Sound::FromMessage(entries[entry].data(), entries[entry].size());
    if (!sound) return;
    const QString from = QStringLiteral("from the history at %1").arg(Now());
    // No library id is passed, as a history entry is only the message's bytes.
    a ? m_morph.SetA(*sound, from) : m_morph.SetB(*sound, from);
}

// Returns whether A or B was set. On failure the old sound stays and the status line says why.
bool MorphWindow::SetFromLibrary(bool a) {
    // A window made without a selection function behaves as if nothing were selected.
    const std::vector<SoundId> ids = m_selection ? m_selection() : std::vector<SoundId>{};
    if (ids.empty() || !m_session.Library().IsOpen()) {
        m_status->setText(QStringLiteral("Select a sound in the Library window first"));
        return false;
    }
    // With two selected, A takes the first and B the second.
    const SoundId id = !a && ids.size() > 1 ? ids[1] : ids.front();
    // With 7 and 9 selected, setting A reads 7 and setting B reads 9; with only 7 selected, both
    // read 7.
    const LibraryResult<LibrarySound> got = m_session.Library().Get(id);
    std::optional<Sound> sound;
    if (got) sound = Sound::FromMessage(got->message.data(), got->message.size());
    // Two failures meet here: the library could not deliver the sound, or it did and the message
    // does not parse. The error may be read only in the first case, which is why the text below
    // tests got again.
    if (!sound) {
        m_status->setText(QStringLiteral("Sound %1 cannot be read: %2")
                              .arg(id)
                              .arg(got ? QStringLiteral("it is damaged") : Text(got.error().message)));
        return false;
    }
    const QString from = QStringLiteral("library sound %1").arg(id);
    a ? m_morph.SetA(*sound, from, id) : m_morph.SetB(*sound, from, id);
    return true;
}

void MorphWindow::ShowNames() {
    m_a->setText(Describe(m_morph.A(), m_morph.AFrom()));
    m_b->setText(Describe(m_morph.B(), m_morph.BFrom()));
}

void MorphWindow::ShowSounds() {
    ShowNames();
    m_position->setText(QStringLiteral("%1 %").arg(m_morph.Position()));
    // Setting the slider emits valueChanged, which calls MoveTo with the position the session
    // already holds. Once the two agree nothing more is emitted, so the exchange between slider
    // and session comes to rest.
    if (m_slider->value() != m_morph.Position()) m_slider->setValue(m_morph.Position());
    const bool ready = m_morph.A() && m_morph.B();
    m_slider->setEnabled(ready);
    m_use->setEnabled(ready);
    // Written only while a sound is missing; otherwise the last message about sending or setting
    // stays readable.
    if (!ready) m_status->setText(QStringLiteral("Set A and B to morph between them"));
}

// The position comes with the signal because the slider may have moved on by the time a send is
// finished.
void MorphWindow::ShowSent(int position, const ExchangeResult& result) {
    if (result.Ok())
        m_status->setText(QStringLiteral("MORPH %1 is on the synth").arg(position));
    else
        m_status->setText(Text(outcome::Sentence(outcome::NotSent(result))));
}

void MorphWindow::Play() {
    const ExchangeResult played = m_session.Play();
    // Only a failure is reported, so a note that plays leaves the status line as it was.
    if (!played.Ok()) m_status->setText(Text(outcome::Sentence(outcome::NoteNotSent(played))));
}
