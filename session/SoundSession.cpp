#include "SoundSession.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "LibraryService.h"
#include "LikeModel.h"
#include "LocalDate.h"
#include "MidiTools.h"
#include "ParamTable.h"
#include "Randomize.h"
#include "SessionSettings.h"
#include "SoundCommand.h"
#include "SoundFile.h"

SoundSession::SoundSession(std::uint32_t seed, MidiTools& midi, SessionSettings& settings, LibraryService& library,
                           QObject* parent)
    : QObject(parent), m_midi(midi), m_settings(settings), m_exchange(midi), m_base(m_shown),
      m_generator(Generator::Started(seed)), m_locks(settings.Locks()), m_reference(m_shown),
      m_note(settings.Note()), m_library(library) {
    m_undo.setUndoLimit(settings.UndoLimit());
    // What the user made by hand is kept in the library it was made with.
    connect(&m_library, &LibraryService::closing, this, [this] { KeepEdited(); });
    connect(&m_library, &LibraryService::replaced, this, &SoundSession::LibraryReplaced);
    LibraryReplaced();
}

SoundSession::~SoundSession() = default;

void SoundSession::SetShown(const Sound& sound) {
    m_shown = sound;
    emit shownChanged();
}

void SoundSession::Record(const Sound& before, const QString& text, int mergeId) {
    if (before == m_shown) return;
    m_undo.push(new SoundCommand([this](const Sound& sound) { ShowUndone(sound); }, before, m_shown, text, mergeId));
}

// A sound that Undo or Redo brings back was reached by editing: it counts as
// shown, edited where it came from, and the history's place moves to it.
void SoundSession::ShowUndone(const Sound& sound) {
    SetShown(sound);
    m_base = m_shown;
    m_origin = Origin::Edited();
    const Bytes message = MessageBytes(sound);
    const auto found = std::find(m_history.begin(), m_history.end(), message);
    if (found != m_history.end()) {
        m_historyPos = static_cast<std::size_t>(found - m_history.begin());
        emit historyChanged();
        // A sound a command showed is again what edits are compared with;
        // an edit brought back keeps the reference it was made against.
        NewReference();
    }
}

void SoundSession::NewReference() {
    m_reference = m_shown;
    m_referenceOrigin = OriginNow();
    emit referenceChanged();
}

void SoundSession::SetHeld(Held held) {
    if (held == m_held) return;
    m_held = held;
    emit referenceChanged();
}

void SoundSession::SetReferenceToShown() { NewReference(); }

void SoundSession::Remember() {
    const Bytes shown = MessageBytes(m_shown);
    if (m_history.empty() || m_history.front() != shown) m_history.insert(m_history.begin(), shown);
    if (m_history.size() > kHistoryLength) m_history.pop_back();
    m_historyPos = 0;
    m_base = m_shown;
    emit historyChanged();
}

LibraryResult<SoundId> SoundSession::Keep(const Sound& sound, const Origin& origin) {
    if (!m_library.IsWritable())
        return LibraryError{LibraryFailure::ReadOnly, "no sound library to keep it in: " + m_library.Problem()};
    const LibraryResult<Stored> stored = m_library.Keep(MessageBytes(sound), origin, true);
    if (!stored) {
        emit keepFailed(QString::fromStdString(stored.error().message));
        return stored.error();
    }
    m_keptId = stored->id;
    if (m_onSynth.sound && *m_onSynth.sound == sound && m_onSynth.role == SynthRole::Shown) m_onSynth.id = m_keptId;
    emit kept(m_keptId);
    return m_keptId;
}

void SoundSession::KeepShown(const Origin& origin) {
    Remember();
    m_origin = origin;
    Keep(m_shown, origin);
}

// Before the shown sound gives way to another: what the user made of it by
// hand is kept too.
void SoundSession::KeepEdited() {
    if (m_shown == m_base) return;
    KeepShown(Origin::Edited());
}

void SoundSession::Leave() { KeepEdited(); }

void SoundSession::SetStartName(const std::string& text) {
    const bool headIsShown = !m_history.empty() && m_historyPos == 0 && m_history.front() == MessageBytes(m_shown);
    m_shown.SetName(text);
    m_base = m_shown;
    if (headIsShown) m_history.front() = MessageBytes(m_shown);
}

// Randomize (percent below 0) or Vary from the shown sound, so that locked
// rows keep what the user sees. Nothing is recorded or kept.
void SoundSession::Draw(int percent, const MorphSwitches& morph) {
    KeepEdited();
    const DrawSettings settings{morph, m_locks, LocalDateText(std::time(nullptr))};
    if (percent < 0) {
        SetShown(::Randomize(m_shown, settings, m_generator));
    } else {
        const std::optional<Sound> varied = ::Vary(m_shown, std::clamp(percent, 1, 100), settings, m_generator);
        Q_ASSERT(varied);
        SetShown(*varied);
    }
}

Origin SoundSession::RandomOrigin(const MorphSwitches& morph) {
    ++m_draws;
    // The date as the name carries it ("24/05/17-123 RND").
    return Origin::Randomized(m_generator.seed, m_draws, morph, m_shown.Name().substr(0, 8));
}

// One command, one undo step, one kept sound: the drawn sound (shown now)
// as it went out when the send went, else as it was drawn.
std::optional<SendReport> SoundSession::TakeDrawn(const Sound& before, const Origin& origin, const QString& text,
                                                  bool send) {
    std::optional<SendReport> report;
    if (send) {
        report = Transmit(m_shown, Way::Send, SynthRole::Shown);
        if (report->Ok()) SetShown(*m_onSynth.sound);
    }
    Record(before, text);
    KeepShown(origin);
    NewReference();
    if (report && report->Ok()) SetHeld(Held::Shown);
    return report;
}

std::optional<SendReport> SoundSession::DrawCommand(int percent, const MorphSwitches& morph, const QString& text,
                                                    bool send) {
    const Sound before = m_shown;
    Draw(percent, morph);
    return TakeDrawn(before, RandomOrigin(morph), text, send);
}

void SoundSession::Randomize(const MorphSwitches& morph) { DrawCommand(-1, morph, QStringLiteral("Randomize"), false); }

void SoundSession::Vary(int percent, const MorphSwitches& morph) {
    DrawCommand(percent, morph, QStringLiteral("Vary"), false);
}

SoundSession::LikeOutcome SoundSession::RandomizeLike(const std::vector<SoundId>& set, int closeness,
                                                      const MorphSwitches& morph, bool send) {
    LikeOutcome outcome;
    std::vector<Sound> sounds;
    for (const SoundId id : set) {
        const LibraryResult<LibrarySound> got = m_library.Get(id);
        if (!got) {
            outcome.drawn = got.error();
            return outcome;
        }
        const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
        if (!sound) {
            outcome.drawn = LibraryError{LibraryFailure::Damaged, "sound " + std::to_string(id) + " is damaged"};
            return outcome;
        }
        sounds.push_back(*sound);
    }
    const LikeLearned model = LearnLike(sounds);
    if (!model) {
        outcome.drawn = LibraryError{LibraryFailure::NotFound, model.error().message};
        return outcome;
    }
    KeepEdited();
    LearnedFacts facts;
    facts.setIds = set;
    facts.seed = m_generator.seed;
    facts.draw = ++m_likeDraws;
    facts.settings = LikeSettings{std::clamp(closeness, 0, 100), m_locks, morph, LocalDateText(std::time(nullptr))};
    const Sound before = m_shown;
    SetShown(DrawLike(*model, m_shown, facts.settings, facts.seed, static_cast<std::uint64_t>(facts.draw)));
    outcome.sent = TakeDrawn(before, Origin::Learned(facts),
                             send ? QStringLiteral("Randomize Like & Send") : QStringLiteral("Randomize Like"), send);
    return outcome;
}

SendReport SoundSession::RandomizeSend(const MorphSwitches& morph) {
    return *DrawCommand(-1, morph, QStringLiteral("Randomize & Send"), true);
}

SendReport SoundSession::VarySend(int percent, const MorphSwitches& morph) {
    return *DrawCommand(percent, morph, QStringLiteral("Vary & Send"), true);
}

SendReport SoundSession::Transmit(const Sound& sound, Way way, SynthRole role, int detail) {
    const Sound out = Outgoing(sound);
    const Sound::Message message = out.ToMessage();
    SendReport report;
    if (way == Way::Send && m_settings.VerifyAfterSend()) {
        report.verified = m_exchange.SendVerified(message);
        report.sent = report.verified->sent;
    } else {
        report.sent = m_exchange.SendSound(message);
    }
    // A send that failed may have reached the synth in part, or not at all:
    // what it holds is not known from then on.
    SetOnSynth(report.Ok() ? SynthSound{out, role, detail, 0} : SynthSound{});
    const bool note = way == Way::Audition || (way == Way::Send && m_settings.PlayAfterSend());
    if (report.Ok() && note) report.played = m_exchange.Play(m_note);
    return report;
}

void SoundSession::SetOnSynth(SynthSound onSynth) {
    m_onSynth = std::move(onSynth);
    emit synthChanged();
}

SendReport SoundSession::Send() {
    SendReport report = Transmit(m_shown, Way::Send, SynthRole::Shown);
    if (!report.Ok()) return report;
    const Sound out = *m_onSynth.sound;
    // What went out is the shown sound from now on, kept once: under the
    // origin of what was shown, or as an edit when the user changed it.
    const Origin origin = OriginNow();
    const Sound before = m_shown;
    SetShown(out);
    Record(before, QStringLiteral("Send"));
    KeepShown(origin);
    SetHeld(Held::Shown);
    return report;
}

ReceivedSound SoundSession::Receive() {
    ReceivedSound received = m_exchange.RequestSound();
    if (!received.result.Ok() || !received.sound) return received;
    KeepEdited();
    const Sound before = m_shown;
    SetShown(*received.sound);
    Record(before, QStringLiteral("Receive"));
    SetOnSynth(SynthSound{m_shown, SynthRole::Shown, 0, 0});
    KeepShown(Origin::Received());
    NewReference();
    SetHeld(Held::Shown);
    return received;
}

PanicResult SoundSession::Panic(const std::function<void(SynthExchange::PanicStep)>& step) {
    PanicResult result = m_exchange.Panic(step);
    // The synth's own sound went back when the restore went; else it holds
    // the quiet copy, or whatever the failed sends left.
    if (result.quiet && !(result.restore && result.restore->Ok())) SetOnSynth(SynthSound{});
    // Panic starts the draws anew from the calendar time, as the program's
    // start does: draws count from there.
    m_generator = Generator::Started(static_cast<std::uint32_t>(std::time(nullptr)));
    m_draws = 0;
    return result;
}

// A sound as every send of this session puts it on the synth.
Sound SoundSession::Outgoing(const Sound& sound) const {
    return SoundToSend(sound, m_settings.KeepNamesOnSend() ? NameOnSend::Keep : NameOnSend::Rnd);
}

ExchangeResult SoundSession::Play() { return m_exchange.Play(m_note); }

SendReport SoundSession::Audition(const Sound& sound, SynthRole role, int detail, const Keeper& keep) {
    SendReport report = Transmit(sound, Way::Audition, role, detail);
    if (report.Ok()) {
        SetHeld(Held::Neither);
        KeepOnSynth(role, detail, keep);
    }
    return report;
}

ExchangeResult SoundSession::Preview(const Sound& sound, SynthRole role, int detail) {
    const ExchangeResult sent = Transmit(sound, Way::Preview, role, detail).sent;
    if (sent.Ok()) SetHeld(Held::Neither);
    return sent;
}

SoundSession::Keeper SoundSession::KeepWith(const Origin& origin) {
    return [this, origin](const Bytes& sent) -> LibraryResult<SoundId> {
        const LibraryResult<Stored> stored = m_library.Keep(sent, origin, false);
        if (!stored) return stored.error();
        return stored->id;
    };
}

LibraryResult<SoundId> SoundSession::KeepOnSynth(SynthRole role, int detail, const Origin& origin) {
    return KeepOnSynth(role, detail, KeepWith(origin));
}

LibraryResult<SoundId> SoundSession::KeepOnSynth(SynthRole role, int detail, const Keeper& keep) {
    if (!m_onSynth.sound || m_onSynth.role != role || m_onSynth.detail != detail)
        return LibraryError{LibraryFailure::NotFound, "the synth no longer holds that sound"};
    if (m_onSynth.id != 0) return m_onSynth.id;
    // A library that cannot be written was said when it opened.
    if (!m_library.IsWritable()) return LibraryError{LibraryFailure::ReadOnly, m_library.Problem()};
    const LibraryResult<SoundId> kept = keep(MessageBytes(*m_onSynth.sound));
    if (!kept) {
        emit keepFailed(QString::fromStdString(kept.error().message));
        return kept.error();
    }
    m_onSynth.id = *kept;
    emit synthChanged();
    return *kept;
}

SoundSession::CompareResult SoundSession::ToggleCompare() {
    const bool toReference = m_held != Held::Reference;
    const Sound which = toReference ? m_reference : m_shown;
    CompareResult result;
    // Compare only listens: no verify and no note, as the key is pressed
    // again and again.
    result.sent = Transmit(which, Way::Preview, toReference ? SynthRole::Reference : SynthRole::Shown).sent;
    if (result.sent.Ok()) {
        SetHeld(toReference ? Held::Reference : Held::Shown);
        // The reference went out under the send rule's name: kept as it went.
        KeepOnSynth(m_onSynth.role, 0, toReference ? m_referenceOrigin : OriginNow());
    }
    result.held = m_held;
    return result;
}

void SoundSession::RevertRow(int row) {
    if (row < 0 || row >= nl3::kParamCount || m_shown.Value(row) == m_reference.Value(row)) return;
    const Sound before = m_shown;
    m_shown.SetValue(row, m_reference.Value(row));
    emit rowChanged(row);
    Record(before, QStringLiteral("Revert ") + QString::fromStdString(nl3::RowLabel(row)));
}

void SoundSession::RevertName() {
    if (m_shown.NameField() == m_reference.NameField()) return;
    const Sound before = m_shown;
    m_shown.SetNameField(m_reference.NameField());
    emit nameChanged();
    Record(before, QStringLiteral("Revert Name"));
}

bool SoundSession::StepHistory(int delta) {
    KeepEdited();
    const auto pos = static_cast<std::ptrdiff_t>(m_historyPos) + delta;
    if (pos < 0 || pos >= static_cast<std::ptrdiff_t>(m_history.size())) return false;
    const Bytes& message = m_history[static_cast<std::size_t>(pos)];
    const std::optional<Sound> sound = Sound::FromMessage(message.data(), message.size());
    if (!sound) return false;
    m_historyPos = static_cast<std::size_t>(pos);
    const Sound before = m_shown;
    SetShown(*sound);
    m_base = m_shown;
    Record(before, delta > 0 ? QStringLiteral("Back") : QStringLiteral("Forward"));
    emit historyChanged();
    NewReference();
    return true;
}

bool SoundSession::Back() { return StepHistory(+1); }
bool SoundSession::Forward() { return StepHistory(-1); }

void SoundSession::ShowFrom(const Sound& sound, const QString& what) {
    KeepEdited();
    const Sound before = m_shown;
    SetShown(sound);
    Record(before, what);
}

LibraryResult<void> SoundSession::LoadFromLibrary(SoundId id, const QString& what) {
    LibraryResult<LibrarySound> got = m_library.Get(id);
    if (!got) return got.error();
    const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
    if (!sound) return LibraryError{LibraryFailure::Damaged, "sound " + std::to_string(id) + " is damaged"};
    KeepEdited();
    const Sound before = m_shown;
    // Before the views hear of the sound: of several with the same values
    // (other names), the map and "More like this" find it by its id.
    m_origin = got->row.origin;
    m_keptId = id;
    SetShown(*sound);
    Record(before, what);
    Remember();
    NewReference();
    return {};
}

void SoundSession::ShowOpened(const Sound& sound, const std::string& path) {
    ShowFrom(sound, QStringLiteral("Open"));
    KeepShown(Origin::OpenedFrom(path));
    NewReference();
}

void SoundSession::ShowMade(const Sound& sound, const Origin& origin, const QString& what) {
    ShowFrom(sound, what);
    KeepShown(origin);
    NewReference();
}

// An edit goes into the shown sound only; the patch takes it when a command
// next works on it (a draw starts from the shown sound, a send sends it), as
// a slider's move is only its own until then.
void SoundSession::EditRow(int row, std::int32_t value) {
    if (row < 0 || row >= nl3::kParamCount || m_shown.Value(row) == value) return;
    const Sound before = m_shown;
    m_shown.SetValue(row, value);
    emit rowChanged(row);
    Record(before, QStringLiteral("Move ") + QString::fromStdString(nl3::RowLabel(row)), row);
}

void SoundSession::EditName(const std::string& text) {
    const Sound before = m_shown;
    if (m_settings.KeepNamesOnSend()) {
        nl3::NameField field{};
        nl3::WriteFullName(field, text);
        m_shown.SetNameField(field);
    } else {
        m_shown.SetName(text);
    }
    if (m_shown == before) return;
    emit nameChanged();
    Record(before, QStringLiteral("Edit Name"), SoundCommand::kNameEdit);
}

void SoundSession::SetLocks(const nl3::Locks& locks) {
    m_locks = locks;
    m_settings.SetLocks(locks);
    emit locksChanged();
}

void SoundSession::ToggleLock(int row) {
    if (row < 0 || row >= nl3::kParamCount) return;
    nl3::Locks locks = m_locks;
    locks.flip(static_cast<std::size_t>(row));
    SetLocks(locks);
}

void SoundSession::SetNote(const TestNote& note) {
    m_note = note;
    m_settings.SetNote(note);
}

void SoundSession::LibraryReplaced() {
    m_history.clear();
    m_historyPos = 0;
    // As messages: only a sound that Back reaches is decoded.
    if (m_library.IsOpen())
        if (LibraryResult<std::vector<Bytes>> seen = m_library.RecentlySeen(kHistoryLength)) m_history = std::move(*seen);
    // Ids name sounds of one file.
    m_keptId = 0;
    m_onSynth.id = 0;
    // The shown sound heads the history.
    Remember();
}

WriteResult SoundSession::SaveShown(const std::string& path) const {
    WriteOptions options;
    options.replaceExisting = true;
    options.protectedFiles = m_library.ProtectedFiles();
    return WriteSyxFile(path, {MessageBytes(m_shown)}, options);
}

LibraryResult<void> SoundSession::StarShown() {
    if (!m_library.IsWritable())
        return LibraryError{LibraryFailure::ReadOnly, "no sound library to star in: " + m_library.Problem()};
    const LibraryResult<SoundId> id = ShownInLibrary();
    if (!id) return id.error();
    return m_library.SetStarred({*id}, true);
}

LibraryResult<SoundId> SoundSession::ShownInLibrary() {
    KeepEdited();
    return Keep(m_shown, OriginNow());
}

void SoundSession::ReplaceDevices(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in) {
    m_midi.ReplaceDevices(std::move(out), std::move(in));
    // Another synth, or the same one through other ports: what it holds is
    // not known.
    SetOnSynth(SynthSound{});
}

MidiMonitor& SoundSession::Monitor() { return m_midi.Monitor(); }
