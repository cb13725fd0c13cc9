#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileIo.h"
#include "Locks.h"
#include "Morph.h"
#include "Random.h"
#include "Sound.h"
#include "LibraryTypes.h"
#include "SynthExchange.h"

class MidiInDevice;
class MidiMonitor;
class MidiOutDevice;
class LibraryService;
class MidiTools;
class SessionSettings;

// A send, with what followed it when the settings ask for that.
struct SendReport {
    ExchangeResult sent;                   // the sound going out
    std::optional<VerifiedSend> verified;  // Verify After Send: the synth asked what it holds
    std::optional<ExchangeResult> played;  // Play After Send: the test note, after a send that went
    bool Ok() const { return sent.Ok(); }
};

// What the synth holds as far as the session knows, and in which part it
// was sent: the shown sound, the reference (Compare), an Evolve tile, a
// morph's position or a list sent whole.
enum class SynthRole { Shown, Reference, EvolveTile, Morph, List };
struct SynthSound {
    std::optional<Sound> sound;  // as it went out; none: not known
    SynthRole role = SynthRole::Shown;
    int detail = 0;              // the Evolve tile (1 for the first), the morph's percent or the list's place
    SoundId id = 0;              // the library's id of it, once kept
};

// The sound the user works on, and everything around it: where it came from
// and under which id it is kept, the generator's seed and draws, undo, the
// history of shown sounds, the library, the locks, the test note and the
// exchange with the synth. Every window is a view of one session: it calls
// the commands here, turns their results into words, and shows what the
// signals say has changed.
//
// One way to the synth: every sound goes out through Transmit, which names
// it as Send names sounds, sends it and records what the synth holds; what
// the synth holds is kept in the library exactly as it went (a morph's
// positions once the hand rests).
//
// What is kept: every sound a command shows (Randomize, Vary, Receive, a
// load, a file) goes into the library with its origin; a sound edited by
// hand is kept when another takes its place, when it is sent, starred, or
// when the window closes. What is sent is SoundToSend of the shown sound,
// and after a send that went out the shown sound is exactly that, so the
// synth, the window and the library hold one sound.
//
// The history: the sounds in the order the window first showed them, newest
// first. Back and Forward step through it. Undo and Redo never reorder it:
// they move the place in it to the sound they bring back.
class SoundSession : public QObject {
    Q_OBJECT
public:
    // How far back the history reaches into earlier runs.
    static constexpr std::size_t kHistoryLength = 1000;

    // Borrows the transport, the settings and the library, which must
    // outlive the session. Shows "Init Patch"; the random draws start from
    // `seed` (the program passes the calendar time in seconds).
    SoundSession(std::uint32_t seed, MidiTools& midi, SessionSettings& settings, LibraryService& library,
                 QObject* parent = nullptr);
    ~SoundSession() override;

    SoundSession(const SoundSession&) = delete;
    SoundSession& operator=(const SoundSession&) = delete;

    const Sound& Shown() const { return m_shown; }
    // Where the shown sound came from, before any edit by hand.
    const Origin& ShownOrigin() const { return m_origin; }
    // Whether the shown sound is as the last command showed it.
    bool ShownIsEdited() const { return m_shown != m_base; }
    // The library's id of what was kept last (0: nothing yet).
    SoundId KeptId() const { return m_keptId; }
    std::uint32_t Seed() const { return m_generator.seed; }
    std::int64_t Draws() const { return m_draws; }
    QUndoStack& UndoStack() { return m_undo; }
    SessionSettings& Settings() { return m_settings; }

    // The commands. Each returns what happened; a sound that could not be
    // kept in the library is said by keepFailed.
    void Randomize(const MorphSwitches& morph);
    // percent is 1..100 (kept within it).
    void Vary(int percent, const MorphSwitches& morph);
    SendReport RandomizeSend(const MorphSwitches& morph);
    // Randomize Like: a sound drawn like the library's sounds `set` (three or
    // more, in order: the model is a function of the set), `closeness` the
    // Vary amount, locks and switches as Randomize has them; shown as a
    // command of its own and kept as learned, with the set, the seed and the
    // draw, so that the library makes it again. `send`: it goes out as
    // Randomize & Send sends. A set that cannot be learned changes nothing
    // and says why.
    struct LikeOutcome {
        LibraryResult<void> drawn;
        std::optional<SendReport> sent;
    };
    LikeOutcome RandomizeLike(const std::vector<SoundId>& set, int closeness, const MorphSwitches& morph, bool send);
    SendReport VarySend(int percent, const MorphSwitches& morph);
    ReceivedSound Receive();
    SendReport Send();
    PanicResult Panic(const std::function<void(SynthExchange::PanicStep)>& step = {});
    ExchangeResult Play();
    // False at either end of the history (nothing changes).
    bool Back();
    bool Forward();
    // A kept sound, shown as a command of its own (undoable), not sent;
    // `what` names the undo step.
    LibraryResult<void> LoadFromLibrary(SoundId id, const QString& what = QStringLiteral("Load from Library"));
    // Another sound on the synth for a listen (an Evolve candidate, a
    // morph): sent as Send would send it, then the test note. The shown
    // sound, the history and the library are not touched.
    // `role`/`detail` say which part of the program sent it. What went out
    // is then kept by `keep`, which gets the bytes as they went and gives
    // the library's id (an Evolve candidate keeps its parents first).
    using Keeper = std::function<LibraryResult<SoundId>(const Bytes& sent)>;
    SendReport Audition(const Sound& sound, SynthRole role, int detail, const Keeper& keep);
    // The same send without the note and without keeping: a morph while its
    // slider moves. KeepOnSynth keeps it once the hand rests.
    ExchangeResult Preview(const Sound& sound, SynthRole role, int detail);
    // Keeps what the synth holds, when `role` and `detail` sent it; kept
    // once, however often it is asked.
    LibraryResult<SoundId> KeepOnSynth(SynthRole role, int detail, const Keeper& keep);
    LibraryResult<SoundId> KeepOnSynth(SynthRole role, int detail, const Origin& origin);
    // A keeper that keeps the sound with `origin`.
    Keeper KeepWith(const Origin& origin);
    // The sound as any send of this session puts it on the synth (its name
    // by the send rule).
    Sound AsSent(const Sound& sound) const { return Outgoing(sound); }
    const SynthSound& OnSynth() const { return m_onSynth; }
    // How long until the exchange could send without waiting.
    std::chrono::milliseconds UntilCableFree() const { return m_exchange.UntilCableFree(); }
    // A sound made elsewhere (a morph, an Evolve candidate no library keeps
    // yet) shown as a command of its own (undoable) named `what`, kept with
    // `origin` where the library can, and the reference from then on.
    void ShowMade(const Sound& sound, const Origin& origin, const QString& what);

    // Compare: the reference is the sound as it was before the current
    // edits, the last one received, loaded, opened, drawn or stepped to in
    // the history, unless the user sets another.
    const Sound& Reference() const { return m_reference; }
    void SetReferenceToShown();
    // What differs between the reference and the shown sound.
    SoundDifferences FromReference() const { return Differences(m_reference, m_shown); }
    // Which of the two the synth holds as far as this session knows: it
    // holds the shown sound after a send of it, the reference after Compare
    // sent that; anything else sent (an audition, a morph) is neither.
    enum class Held { Neither, Shown, Reference };
    Held SynthHolds() const { return m_held; }
    struct CompareResult {
        ExchangeResult sent;
        Held held = Held::Neither;  // what the synth holds afterwards
    };
    // Sends the reference when the synth holds the shown sound (or
    // anything else), else the shown sound.
    CompareResult ToggleCompare();
    // A row, or the name, back to the reference's, as an undo step of its own.
    void RevertRow(int row);
    void RevertName();
    // A sound read from a file, shown and kept with the file as its origin.
    void ShowOpened(const Sound& sound, const std::string& path);
    // Edits by hand; consecutive edits of one row, or of the name, are one
    // undo step.
    void EditRow(int row, std::int32_t value);
    void EditName(const std::string& text);
    // Keeps a sound edited by hand before the window goes.
    void Leave();
    // The name as the window's name box shows it at start, where nothing has
    // been done yet: the start's name from then on, with no undo step.
    void SetStartName(const std::string& text);

    // Every sound shown, newest first (earlier runs' from the library), as
    // its message, and the place Back and Forward have reached.
    const std::vector<Bytes>& History() const { return m_history; }
    std::size_t HistoryPos() const { return m_historyPos; }

    const nl3::Locks& Locks() const { return m_locks; }
    void SetLocks(const nl3::Locks& locks);
    void ToggleLock(int row);

    // The morph switches as the main window shows them: what Evolve breeds
    // with.
    const MorphSwitches& Morph() const { return m_morph; }
    void SetMorph(const MorphSwitches& morph) { m_morph = morph; }

    const TestNote& Note() const { return m_note; }
    void SetNote(const TestNote& note);

    // The library every shown or sent sound is kept in; the session works
    // without one too.
    LibraryService& Library() const { return m_library; }
    // Writes the shown sound as a .syx file, replacing one that is there
    // (the window's dialog has asked), never the library's own files.
    WriteResult SaveShown(const std::string& path) const;
    // Keeps the shown sound as it is now (once: the same bytes are the same
    // sound) and gives its id: to star it, tag it, give it a category.
    LibraryResult<SoundId> ShownInLibrary();
    // Keeps the shown sound as it is now and stars it.
    LibraryResult<void> StarShown();

    // Other MIDI ports; the old ones are closed once the new ones are in.
    void ReplaceDevices(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in);
    MidiMonitor& Monitor();

signals:
    // The shown sound changed as a whole (a command, undo, a load).
    void shownChanged();
    // One row changed by an edit.
    void rowChanged(int row);
    void nameChanged();
    void historyChanged();
    void locksChanged();
    void kept(qint64 id);
    // The reference changed, or what the synth holds of the two.
    void referenceChanged();
    void keepFailed(const QString& reason);
    // What the synth holds changed, or is no longer known.
    void synthChanged();

private:
    void SetShown(const Sound& sound);
    void ShowUndone(const Sound& sound);
    void Record(const Sound& before, const QString& text, int mergeId = -1);
    void Draw(int percent, const MorphSwitches& morph);
    Origin RandomOrigin(const MorphSwitches& morph);
    // The one way out: names `sound` as Send does, sends it (checked, or
    // followed by the note, as `way` and the settings say) and records what
    // the synth holds. The shown sound and the library are not touched.
    enum class Way { Send, Audition, Preview };
    SendReport Transmit(const Sound& sound, Way way, SynthRole role, int detail = 0);
    void SetOnSynth(SynthSound onSynth);
    void LibraryReplaced();
    Sound Outgoing(const Sound& sound) const;
    std::optional<SendReport> TakeDrawn(const Sound& before, const Origin& origin, const QString& text, bool send);
    // Randomize (percent below 0) or Vary as one command; sent when `send`.
    std::optional<SendReport> DrawCommand(int percent, const MorphSwitches& morph, const QString& text, bool send);
    // Where the shown sound came from as it is now: an edit by hand makes it
    // an edited sound.
    Origin OriginNow() const { return m_shown == m_base ? m_origin : Origin::Edited(); }
    void Remember();
    // The id it is kept under; a failure is said by keepFailed too.
    LibraryResult<SoundId> Keep(const Sound& sound, const Origin& origin);
    void KeepShown(const Origin& origin);
    void KeepEdited();
    bool StepHistory(int delta);
    void ShowFrom(const Sound& sound, const QString& what);
    void NewReference();
    void SetHeld(Held held);

    MidiTools& m_midi;
    SessionSettings& m_settings;
    SynthExchange m_exchange;
    Sound m_shown;
    Sound m_base;  // the shown sound as a command showed it, before edits
    Origin m_origin = Origin::Edited();
    SoundId m_keptId = 0;
    Generator m_generator;
    std::int64_t m_draws = 0;
    std::int64_t m_likeDraws = 0;  // the index of the last Randomize Like draw of this seed
    QUndoStack m_undo;
    std::vector<Bytes> m_history;
    std::size_t m_historyPos = 0;
    nl3::Locks m_locks;
    Sound m_reference;
    Origin m_referenceOrigin = Origin::Edited();
    Held m_held = Held::Neither;
    TestNote m_note;
    MorphSwitches m_morph;
    LibraryService& m_library;
    SynthSound m_onSynth;
};
