#pragma once

// An Evolve run: generations of candidate sounds, each bred from the ones the
// musician picked in an earlier one. Everything the Evolve window shows and
// keeps lives here, without Qt: the tiles of each generation, the picks and
// their ranks, and the facts that make any candidate again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Breed.h"
#include "Sound.h"

// A candidate: which generation of the run (in the order they were made)
// and which tile of it.
struct CandidateRef {
    std::size_t generation = 0;
    std::size_t tile = 0;

    bool operator==(const CandidateRef&) const = default;
};

enum class CandidateKind {
    Start,   // a sound the run started from (the shown sound, a Library selection)
    Random,  // a random sound the run started from
    Parent,  // the first-ranked parent again, unchanged: tile 0 of a bred generation
    Child,   // bred from the generation's parents
};

struct Candidate {
    Sound sound;
    CandidateKind kind = CandidateKind::Start;
    // Random: the draw since a generator started from the generation's seed
    // (Generator::Started), as `pelorin-cli randomize --seed SEED --count DRAW` counts it. Child:
    // which child of the generation's BreedRun. 1 for the first; 0 otherwise.
    std::int64_t draw = 0;
    // Parent: the candidate it repeats.
    std::optional<CandidateRef> source;
    // How many rows differ from the generation's first parent; none in a
    // generation the run started with.
    std::optional<std::size_t> differences;
    // Where the library keeps it, once it does (see EvolveRun::SetLibraryId).
    std::optional<std::int64_t> libraryId;

    // The name for a tile: 16 characters, anything unprintable as '?'.
    std::string Name() const;
};

struct Generation {
    // 0 for the sounds the run started with; a bred generation is one more
    // than the generation its parents are in.
    int depth = 0;
    // Where the parents are, in rank order; empty for a start.
    std::vector<CandidateRef> parents;
    // How the children were bred (or, for random sounds, the morph switches
    // and the date of their names).
    BreedSettings settings;
    // The seed of the children's BreedRun, or of the random sounds' generator.
    std::uint32_t seed = 0;
    std::vector<Candidate> candidates;
    // Picked tiles, in the order of picking: the first is rank 1.
    std::vector<std::size_t> picks;
};

class EvolveRun {
public:
    static constexpr std::size_t kTiles = 8;       // a generation
    static constexpr std::size_t kMoreTiles = 16;  // a generation after More
    static constexpr std::size_t kMaxPicks = 3;

    // `firstSeed` seeds the first generation and each new one takes the next
    // number, so that Retry always draws anew; the window passes the
    // calendar time.
    explicit EvolveRun(std::uint32_t firstSeed);

    // Starts from 1 to 4 sounds in rank order (the shown sound, or a Library
    // selection), with their library ids where the library keeps them: a
    // generation of those sounds, then the first generation bred from all of
    // them, which becomes the current one. False, changing nothing, for no
    // sounds, more than four, ids not one a sound, or an amount outside
    // 0..100.
    bool StartFrom(const std::vector<Sound>& sounds, const std::vector<std::optional<std::int64_t>>& ids,
                   const BreedSettings& settings);
    // Starts from kTiles random sounds: tile k (from 0) is the (k + 1)th
    // Randomize from a generator started from the generation's seed (with the
    // settings' morph switches and date), as `pelorin-cli randomize --seed
    // SEED --count K` makes them. It becomes the current generation.
    void StartRandom(const BreedSettings& settings);

    // Every generation made, in order; a start adds to them too, so nothing
    // is dropped while the run lives.
    const std::vector<Generation>& Generations() const { return m_generations; }
    bool Empty() const { return m_generations.empty(); }
    std::size_t CurrentIndex() const { return m_current; }
    // The generation shown; the run must not be empty.
    const Generation& Current() const { return m_generations.at(m_current); }
    const Candidate& At(CandidateRef ref) const;

    // Picks a tile of the current generation as the next rank, or takes the
    // pick away (the later ones move up a rank). False, changing nothing, for
    // a tile that does not exist or a fourth pick.
    bool TogglePick(std::size_t tile);
    // 1 to 3 for a picked tile of the current generation, 0 otherwise.
    int RankOf(std::size_t tile) const;

    // The next generation, from the current one's picks in rank order with
    // these settings (the window's Vary amount, locks, morph switches and
    // date): tile 0 the first pick unchanged, tiles 1..7 children 1..7 of its
    // BreedRun. It comes after every other generation and becomes the current
    // one. False, changing nothing, without picks or with an amount outside
    // 0..100.
    bool Breed(const BreedSettings& settings);
    // The current generation's parents and settings again with a new seed,
    // as many tiles as it has: new children in a new generation, which
    // becomes the current one. False for a start generation.
    bool Retry();
    // Fills a bred current generation to kMoreTiles tiles: children 8..15 of
    // the same BreedRun, so the first tiles stay as they are. False when it
    // has them already or is a start generation.
    bool More();
    // The generation made before (after) the current one. False at the end.
    bool Back();
    bool Forward();

    // Where the library keeps a candidate (the window stores it when it is
    // auditioned or used). A Parent tile shares its source's id.
    void SetLibraryId(CandidateRef ref, std::int64_t id);
    // The id of the candidate, or of its source for a Parent tile.
    std::optional<std::int64_t> LibraryId(CandidateRef ref) const;
    // Forgets every id, for when another library file takes the place of
    // the one they name.
    void ForgetLibraryIds();
    // What to store, in this order, so that the library can make `ref`
    // again: each parent not kept yet (its own parents before it), then
    // `ref` itself unless it is kept. A Parent tile stands for its source.
    std::vector<CandidateRef> ToKeep(CandidateRef ref) const;
    // The facts of a Child whose parents the library keeps; nothing for
    // another kind or while a parent is not kept.
    std::optional<EvolvedFacts> Facts(CandidateRef ref) const;

private:
    CandidateRef Resolve(CandidateRef ref) const;
    void AddChildren(Generation& generation, std::size_t count) const;
    std::vector<Sound> ParentSounds(const Generation& generation) const;
    void Append(Generation generation);

    std::vector<Generation> m_generations;
    std::size_t m_current = 0;
    std::uint32_t m_nextSeed;
};
