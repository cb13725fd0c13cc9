/*
 * Drives one EvolveRun for the windows and connects it to the session's library and synth.
 * Commands go to the run and emit changed() afterwards. Audition and Use first turn a tile into a
 * CandidateRef, then pass through Keep, which stores the start sounds a candidate descends from
 * before the candidate itself. The origins of start sounds are held here, by generation and tile,
 * as Keep may need them long after the start. Own replaces a repeated candidate by the one it
 * repeats, so that the held sound is recognised in a later generation.
 */
#include "EvolveSession.h"

#include <ctime>
#include <string>
#include <utility>

#include "EvolveKeep.h"
#include "LibraryService.h"
#include "LocalDate.h"
#include "SessionSettings.h"

namespace {

// Shared by both ways through Use, so the undo step reads the same whether the sound came from the
// library or straight from the run.
const QString kUseText = QStringLiteral("Use Candidate");

}  // namespace

// Only the ids are forgotten at closing. The recorded start origins stay, so Keep can store the
// start sounds again in the next library.
EvolveSession::EvolveSession(SoundSession& session, std::uint32_t firstSeed, QObject* parent)
    : QObject(parent), m_session(session), m_run(firstSeed) {
    // Ids name sounds of one library file: in another they would name
    // other sounds, so the candidates are kept there anew when needed.
    connect(&m_session.Library(), &LibraryService::closing, this, [this] { m_run.ForgetLibraryIds(); });
}

// Read anew at each start and each Breed, so a changed amount, lock or date counts from the next
// one on. Retry and More are called without settings.
BreedSettings EvolveSession::Settings() const {
    BreedSettings settings;
    settings.amount = m_session.Settings().VaryAmount();
    settings.locks = m_session.Locks();
    settings.morph = m_session.Morph();
    settings.dateText = LocalDateText(std::time(nullptr));
    return settings;
}

// The run's command is evaluated as the argument, so listeners hear the signal when the run has
// already moved on.
bool EvolveSession::Changed(bool done) {
    if (done) emit changed();
    return done;
}

CandidateRef EvolveSession::Own(CandidateRef ref) const {
    // A candidate without a source is its own, so the result can be compared whether or not the
    // tile is a repeat.
    const std::optional<CandidateRef>& source = m_run.At(ref).source;
    return source ? *source : ref;
}

std::optional<CandidateRef> EvolveSession::Tile(std::size_t tile) const {
    // Empty is tested first, as a run without generations has no current one to ask for its
    // candidates.
    if (m_run.Empty() || tile >= m_run.Current().candidates.size()) return std::nullopt;
    return CandidateRef{m_run.CurrentIndex(), tile};
}

// Searched for at each call and not stored as a tile number, so Back and Forward need no update:
// the held sound is found again once its generation is current.
std::optional<std::size_t> EvolveSession::HeldTile() const {
    if (!m_held || m_run.Empty()) return std::nullopt;
    for (std::size_t tile = 0; tile < m_run.Current().candidates.size(); ++tile)
        if (Own({m_run.CurrentIndex(), tile}) == *m_held) return tile;
    return std::nullopt;
}

void EvolveSession::StartFromShown() {
    const Sound& shown = m_session.Shown();
    // The shown sound's id only when the library holds exactly it: an edit,
    // or a keep that failed, leaves the last id naming another sound.
    std::optional<std::int64_t> id;
    if (!m_session.ShownIsEdited() && m_session.KeptId() != 0) {
        const LibraryResult<LibrarySound> got = m_session.Library().Get(m_session.KeptId());
        if (got && got->message == MessageBytes(shown)) id = m_session.KeptId();
    }
    // Filed under the number of generations before the start: with generations 0 and 1 present,
    // the key is 2. It has to be worked out before StartFrom, which can change that count.
    m_startOrigins[m_run.Generations().size()] = {m_session.ShownIsEdited() ? Origin::Edited()
                                                                            : m_session.ShownOrigin()};
    Changed(m_run.StartFrom({shown}, {id}, Settings()));
}

LibraryResult<void> EvolveSession::StartFrom(const std::vector<SoundId>& ids) {
    if (ids.size() < 2 || ids.size() > kMaxParents)
        return LibraryError{LibraryFailure::NotFound, "Evolve starts from 2 to 4 sounds of the library, not " +
                                                          std::to_string(ids.size())};
    // All the sounds are read before the run or the recorded origins are touched, so a failure at
    // the last id leaves both as they were. The three lists stay in step, and a position in them
    // is the tile that StartOrigin looks up.
    LibraryService& library = m_session.Library();
    std::vector<Sound> sounds;
    std::vector<std::optional<std::int64_t>> known;
    std::vector<Origin> origins;
    for (const SoundId id : ids) {
        LibraryResult<LibrarySound> got = library.Get(id);
        if (!got) return got.error();
        const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
        if (!sound) return LibraryError{LibraryFailure::Damaged, "sound " + std::to_string(id) + " is damaged"};
        sounds.push_back(*sound);
        known.emplace_back(id);
        origins.push_back(got->row.origin);
    }
    m_startOrigins[m_run.Generations().size()] = std::move(origins);
    Changed(m_run.StartFrom(sounds, known, Settings()));
    return {};
}

void EvolveSession::StartRandom() {
    m_run.StartRandom(Settings());
    emit changed();
}

bool EvolveSession::TogglePick(std::size_t tile) { return Changed(m_run.TogglePick(tile)); }
bool EvolveSession::Breed() { return Changed(m_run.Breed(Settings())); }
bool EvolveSession::Retry() { return Changed(m_run.Retry()); }
bool EvolveSession::More() { return Changed(m_run.More()); }
bool EvolveSession::Back() { return Changed(m_run.Back()); }
bool EvolveSession::Forward() { return Changed(m_run.Forward()); }

// Keep also asks this for bred candidates, so a generation or tile without a recorded origin is an
// ordinary case and gives Edited.
Origin EvolveSession::StartOrigin(CandidateRef ref) const {
    const auto found = m_startOrigins.find(ref.generation);
    if (found == m_startOrigins.end() || ref.tile >= found->second.size()) return Origin::Edited();
    return found->second[ref.tile];
}

LibraryResult<std::optional<SoundId>> EvolveSession::Keep(CandidateRef ref, const std::optional<Bytes>& asSent) {
    LibraryService& library = m_session.Library();
    // A read-only library was said at its opening, as the session keeps
    // nothing in it either.
    if (!library.IsWritable()) return std::optional<SoundId>();
    // Start sounds go in first, each with where it came from (KeepCandidate
    // knows one origin for them all).
    for (const CandidateRef& step : m_run.ToKeep(ref)) {
        const Candidate& c = m_run.At(step);
        // Bred candidates are left to KeepCandidate. So is a start sound that is itself being
        // auditioned, as the bytes sent are to be stored in place of the run's own.
        if (c.kind != CandidateKind::Start || (step == ref && asSent)) continue;
        const LibraryResult<Stored> kept = library.Keep(MessageBytes(c.sound), StartOrigin(step), false);
        if (!kept) return kept.error();
        // The run must know the new ids before it is handed to KeepCandidate. If a later step
        // fails, the start sounds stored so far stay in the library with their ids.
        m_run.SetLibraryId(step, kept->id);
    }
    const LibraryResult<SoundId> id = library.KeepCandidate(m_run, ref, StartOrigin(ref), asSent);
    if (!id) return id.error();
    return std::optional<SoundId>(*id);
}

std::optional<CandidateOutcome> EvolveSession::Audition(std::size_t tile) {
    const std::optional<CandidateRef> ref = Tile(tile);
    if (!ref) return std::nullopt;
    CandidateOutcome outcome;
    // Kept as it went to the synth, after its parents.
    outcome.sent = m_session.Audition(m_run.At(*ref).sound, SynthRole::EvolveTile, static_cast<int>(tile) + 1,
                                      [this, &outcome, ref](const Bytes& sent) -> LibraryResult<SoundId> {
                                          const LibraryResult<std::optional<SoundId>> kept = Keep(*ref, sent);
                                          if (!kept) {
                                              outcome.notKept = kept.error();
                                              return kept.error();
                                          }
                                          // A read-only library has to be reported to the session
                                          // as an error, since the callback must return an id or a
                                          // reason. It is no failure for the caller, so notKept
                                          // stays empty.
                                          if (!*kept)
                                              return LibraryError{LibraryFailure::ReadOnly, "no library keeps it"};
                                          return **kept;
                                      });
    // After a failed send the earlier held candidate stays marked.
    if (outcome.sent->Ok()) {
        m_held = Own(*ref);
        emit changed();
    }
    return outcome;
}

std::optional<CandidateOutcome> EvolveSession::Use(std::size_t tile) {
    const std::optional<CandidateRef> ref = Tile(tile);
    if (!ref) return std::nullopt;
    CandidateOutcome outcome;
    const LibraryResult<std::optional<SoundId>> kept = Keep(*ref);
    // Only a sound both kept and loaded ends here. A failed keep or load records its reason and
    // goes on; an empty id, from a library that is not writable, goes on without one.
    if (kept && *kept) {
        const LibraryResult<void> loaded = m_session.LoadFromLibrary(**kept, kUseText);
        if (loaded) return outcome;
        outcome.notKept = loaded.error();
    } else if (!kept) {
        outcome.notKept = kept.error();
    }
    // Shown all the same, as the run made it, with the origin the library
    // would have kept.
    const CandidateRef own = Own(*ref);
    // A repeat is traced to its own candidate first, because start origins are filed under the
    // generation and tile where the sound first stood.
    const std::optional<Origin> origin =
        m_run.At(own).kind == CandidateKind::Start ? StartOrigin(own) : CandidateOrigin(m_run, own);
    m_session.ShowMade(m_run.At(own).sound, origin.value_or(Origin::Edited()), kUseText);
    return outcome;
}
