#include "EvolveKeep.h"

std::optional<Origin> CandidateOrigin(const EvolveRun& run, CandidateRef ref) {
    const Candidate& c = run.At(ref);
    if (c.source) return CandidateOrigin(run, *c.source);
    const Generation& g = run.Generations().at(ref.generation);
    switch (c.kind) {
        case CandidateKind::Random:
            return Origin::Randomized(g.seed, c.draw, g.settings.morph, g.settings.dateText);
        case CandidateKind::Child:
            if (const std::optional<EvolvedFacts> facts = run.Facts(ref)) return Origin::Evolved(*facts);
            return std::nullopt;
        case CandidateKind::Start:
        case CandidateKind::Parent:
            break;
    }
    return std::nullopt;
}

LibraryResult<SoundId> KeepCandidate(SoundLibrary& library, EvolveRun& run, CandidateRef ref,
                                     const Origin& startOrigin, const std::optional<Bytes>& asSent) {
    const std::optional<std::int64_t> known = run.LibraryId(ref);
    if (known && !asSent) return *known;
    const auto originOf = [&](CandidateRef step) {
        return run.At(step).kind == CandidateKind::Start ? std::optional<Origin>(startOrigin) : CandidateOrigin(run, step);
    };
    if (known) {
        // Kept before under the run's own name; what went to the synth is
        // kept as it went, with the same facts.
        const LibraryResult<std::vector<Sighting>> seen = library.Sightings(*known);
        if (!seen) return seen.error();
        const Origin origin = seen->empty() ? originOf(ref).value_or(startOrigin) : seen->front().origin;
        const LibraryResult<Stored> kept = library.Store(*asSent, origin);
        if (!kept) return kept.error();
        return kept->id;
    }
    // One store after another: a child's facts name its parents' ids, which
    // the library gives only as it stores them.
    for (const CandidateRef& step : run.ToKeep(ref)) {
        const Sound::Message m = run.At(step).sound.ToMessage();
        const Bytes bytes = step == ref && asSent ? *asSent : Bytes(m.begin(), m.end());
        const LibraryResult<Stored> kept = library.Store(bytes, originOf(step).value());
        if (!kept) return kept.error();
        run.SetLibraryId(step, kept->id);
    }
    return run.LibraryId(ref).value();
}
