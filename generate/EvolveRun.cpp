/*
 * Keeps a list of generations that only grows, and an index to the one shown. A start, Breed and
 * Retry each build a whole generation, take the next seed and append it, while More extends the
 * current one in place. Candidates refer to each other by generation and tile, and these
 * references stay good because nothing is ever removed or reordered. Library ids are held only on
 * the candidate that a Parent tile repeats, so they are read and written through Resolve.
 */
#include "EvolveRun.h"

#include <algorithm>

#include "Morph.h"
#include "Randomize.h"

std::string Candidate::Name() const { return nl3::PrintableName(sound.NameField()); }

EvolveRun::EvolveRun(std::uint32_t firstSeed) : m_nextSeed(firstSeed) {}

const Candidate& EvolveRun::At(CandidateRef ref) const {
    return m_generations.at(ref.generation).candidates.at(ref.tile);
}

CandidateRef EvolveRun::Resolve(CandidateRef ref) const {
    while (const std::optional<CandidateRef>& source = At(ref).source) ref = *source;
    return ref;
}

// Makes the new generation current even after Back, without dropping the later ones. The push may
// move the list's storage, so references from Current() or At() must not be used after it.
void EvolveRun::Append(Generation generation) {
    m_generations.push_back(std::move(generation));
    m_current = m_generations.size() - 1;
}

std::vector<Sound> EvolveRun::ParentSounds(const Generation& generation) const {
    std::vector<Sound> parents;
    for (const CandidateRef& ref : generation.parents) parents.push_back(At(ref).sound);
    return parents;
}

// Children continue the generation's one BreedRun: a longer run gives the
// same first children, so the tiles already there are made again and kept.
void EvolveRun::AddChildren(Generation& generation, std::size_t count) const {
    // Tile 0 must be in place already: `count` includes it, and child index k goes to tile k + 1.
    // With 8 tiles and a count of 16, BreedRun gives 15 children and the loop starts at k = 7, the
    // child with draw 8.
    const std::vector<Sound> parents = ParentSounds(generation);
    const std::vector<Sound> children = BreedRun(parents, generation.settings, generation.seed, count - 1);
    for (std::size_t k = generation.candidates.size() - 1; k < children.size(); ++k) {
        Candidate c;
        c.sound = children[k];
        c.kind = CandidateKind::Child;
        c.draw = static_cast<std::int64_t>(k) + 1;
        c.differences = Differences(parents.front(), c.sound).rows.size();
        generation.candidates.push_back(std::move(c));
    }
}

bool EvolveRun::StartFrom(const std::vector<Sound>& sounds, const std::vector<std::optional<std::int64_t>>& ids,
                          const BreedSettings& settings) {
    // The amount is checked here too, as Breed would refuse it only after the start had been
    // appended.
    if (sounds.empty() || sounds.size() > kMaxParents || ids.size() != sounds.size() || settings.amount < 0 ||
        settings.amount > 100)
        return false;
    Generation start;
    start.settings = settings;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        Candidate c;
        c.sound = sounds[i];
        c.libraryId = ids[i];
        start.candidates.push_back(std::move(c));
        // Every sound is picked directly, so a start may hold four picks, past the limit in
        // TogglePick.
        start.picks.push_back(i);
    }
    Append(std::move(start));
    return Breed(settings);
}

void EvolveRun::StartRandom(const BreedSettings& settings) {
    Generation start;
    start.settings = settings;
    start.seed = m_nextSeed++;
    Generator generator = Generator::Started(start.seed);
    const DrawSettings draw{settings.morph, {}, settings.dateText};
    Sound sound;
    for (std::size_t k = 0; k < kTiles; ++k) {
        // Each draw is given the previous sound as Randomize left it; only the tile's copy is
        // settled.
        sound = Randomize(sound, draw, generator);
        Candidate c;
        c.sound = sound.Settled();
        c.kind = CandidateKind::Random;
        c.draw = static_cast<std::int64_t>(k) + 1;
        start.candidates.push_back(std::move(c));
    }
    Append(std::move(start));
}

bool EvolveRun::TogglePick(std::size_t tile) {
    if (Empty()) return false;
    Generation& g = m_generations[m_current];
    if (tile >= g.candidates.size()) return false;
    const auto it = std::find(g.picks.begin(), g.picks.end(), tile);
    if (it != g.picks.end()) {
        // Removal comes before the limit, so it works on a full list. After a start from four
        // sounds, two picks must go before another fits.
        g.picks.erase(it);
        return true;
    }
    if (g.picks.size() >= kMaxPicks) return false;
    g.picks.push_back(tile);
    return true;
}

int EvolveRun::RankOf(std::size_t tile) const {
    if (Empty()) return 0;
    const std::vector<std::size_t>& picks = Current().picks;
    const auto it = std::find(picks.begin(), picks.end(), tile);
    return it == picks.end() ? 0 : static_cast<int>(it - picks.begin()) + 1;
}

bool EvolveRun::Breed(const BreedSettings& settings) {
    if (Empty() || Current().picks.empty() || settings.amount < 0 || settings.amount > 100) return false;
    Generation next;
    next.depth = Current().depth + 1;
    for (const std::size_t tile : Current().picks) next.parents.push_back({m_current, tile});
    next.settings = settings;
    next.seed = m_nextSeed++;
    Candidate kept;
    kept.kind = CandidateKind::Parent;
    // Resolved now, so picking a tile 0 again points straight to the original candidate and not to
    // a chain of repeats.
    kept.source = Resolve(next.parents.front());
    kept.sound = At(*kept.source).sound;
    kept.differences = 0;
    next.candidates.push_back(std::move(kept));
    AddChildren(next, kTiles);
    Append(std::move(next));
    return true;
}

bool EvolveRun::Retry() {
    if (Empty() || Current().parents.empty()) return false;
    Generation next;
    next.depth = Current().depth;
    next.parents = Current().parents;
    next.settings = Current().settings;
    next.seed = m_nextSeed++;
    next.candidates.push_back(Current().candidates.front());
    // Tile 0 is copied with its source, and the count follows the current tiles: 16 after More, so
    // 15 new children.
    AddChildren(next, Current().candidates.size());
    Append(std::move(next));
    return true;
}

bool EvolveRun::More() {
    if (Empty() || Current().parents.empty() || Current().candidates.size() >= kMoreTiles) return false;
    AddChildren(m_generations[m_current], kMoreTiles);
    return true;
}

bool EvolveRun::Back() {
    if (m_current == 0) return false;
    --m_current;
    return true;
}

bool EvolveRun::Forward() {
    // Adding 1 to the index, rather than taking 1 from the size, also holds for an empty run.
    if (m_current + 1 >= m_generations.size()) return false;
    ++m_current;
    return true;
}

void EvolveRun::SetLibraryId(CandidateRef ref, std::int64_t id) {
    const CandidateRef own = Resolve(ref);
    m_generations.at(own.generation).candidates.at(own.tile).libraryId = id;
}

std::optional<std::int64_t> EvolveRun::LibraryId(CandidateRef ref) const { return At(Resolve(ref)).libraryId; }

void EvolveRun::ForgetLibraryIds() {
    for (Generation& g : m_generations)
        for (Candidate& c : g.candidates) c.libraryId.reset();
}

std::vector<CandidateRef> EvolveRun::ToKeep(CandidateRef ref) const {
    const CandidateRef own = Resolve(ref);
    const Candidate& c = At(own);
    // A kept candidate ends the search, and its own parents are not looked at.
    if (c.libraryId) return {};
    std::vector<CandidateRef> order;
    // The recursion ends because parents are always in earlier generations. If parents A and B
    // were both bred from S and none is kept, A gives S, A and B gives S, B; the duplicate is
    // dropped and the order is S, A, B, then the child.
    if (c.kind == CandidateKind::Child) {
        for (const CandidateRef& parent : m_generations[own.generation].parents)
            for (const CandidateRef& before : ToKeep(parent))
                if (std::find(order.begin(), order.end(), before) == order.end()) order.push_back(before);
    }
    order.push_back(own);
    return order;
}

std::optional<EvolvedFacts> EvolveRun::Facts(CandidateRef ref) const {
    const CandidateRef own = Resolve(ref);
    const Candidate& c = At(own);
    if (c.kind != CandidateKind::Child) return std::nullopt;
    const Generation& g = m_generations[own.generation];
    EvolvedFacts facts;
    facts.generation = g.depth;
    // Rank order must be kept, as the weights in BreedRun depend on it; one parent without an id
    // means no facts at all.
    for (const CandidateRef& parent : g.parents) {
        const std::optional<std::int64_t> id = LibraryId(parent);
        if (!id) return std::nullopt;
        facts.parentIds.push_back(*id);
    }
    facts.seed = g.seed;
    facts.draw = c.draw;
    facts.settings = g.settings;
    return facts;
}
