#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "EvolveRun.h"
#include "LibraryResult.h"
#include "Origin.h"
#include "LibraryTypes.h"
#include "SoundSession.h"

// What came of auditioning or using a candidate. The candidate is sent (or
// shown) even when the library could not keep it; `notKept` says why not.
// Without a library nothing is kept and nothing failed.
struct CandidateOutcome {
    std::optional<SendReport> sent;  // Audition: the send and the test note
    std::optional<LibraryError> notKept;
};

// An Evolve run as the windows work it: the generations and picks of one
// EvolveRun, bred with the settings Vary uses (the Vary amount, the
// session's locks, its morph switches, today's date), and the candidates
// that reach the synth or the main window kept in the session's library
// with what makes them again. It lives as long as the main window, so a
// closed and reopened Evolve window finds every generation still there.
class EvolveSession : public QObject {
    Q_OBJECT
public:
    // Borrows the session, which must outlive this. `firstSeed` seeds the
    // run's first generation (the program passes the calendar time).
    EvolveSession(SoundSession& session, std::uint32_t firstSeed, QObject* parent = nullptr);

    const EvolveRun& Run() const { return m_run; }
    // The tile of the current generation that the synth holds: the last one
    // auditioned (or the same sound again, as tile 0 of the generation bred
    // from it). Nothing when the synth holds none of them.
    std::optional<std::size_t> HeldTile() const;

    // A start from the shown sound.
    void StartFromShown();
    // A start from 2 to 4 sounds of the library, the first ranked first.
    // Another count, no library or a sound it cannot give changes nothing
    // and says why.
    LibraryResult<void> StartFrom(const std::vector<SoundId>& ids);
    void StartRandom();

    // The run's commands on the current generation (see EvolveRun); false
    // where the run changed nothing.
    bool TogglePick(std::size_t tile);
    bool Breed();
    bool Retry();
    bool More();
    bool Back();
    bool Forward();

    // The candidate to the synth for a listen, kept in the library first.
    // Nothing for a tile the current generation does not have.
    std::optional<CandidateOutcome> Audition(std::size_t tile);
    // The candidate shown in the main window as one undoable step, "Use
    // Candidate", as a library load shows a kept sound.
    std::optional<CandidateOutcome> Use(std::size_t tile);

signals:
    // The generation shown, its picks or the tile the synth holds changed.
    void changed();

private:
    BreedSettings Settings() const;
    bool Changed(bool done);
    // Keeps the candidate with everything it needs; its id, nothing when
    // no library can keep it, or why the library failed.
    // `asSent`: the candidate as it went to the synth, kept in place of the
    // run's own bytes.
    LibraryResult<std::optional<SoundId>> Keep(CandidateRef ref, const std::optional<Bytes>& asSent = std::nullopt);
    std::optional<CandidateRef> Tile(std::size_t tile) const;
    CandidateRef Own(CandidateRef ref) const;
    Origin StartOrigin(CandidateRef ref) const;

    SoundSession& m_session;
    EvolveRun m_run;
    // Where each start sound came from, by generation: what the library
    // keeps with it if it has to keep it anew (after another library file
    // was opened, or for an edited shown sound).
    std::map<std::size_t, std::vector<Origin>> m_startOrigins;
    std::optional<CandidateRef> m_held;  // as its own candidate, never a repeat
};
