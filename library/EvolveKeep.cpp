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
                                     const Origin& startOrigin) {
    if (const std::optional<std::int64_t> id = run.LibraryId(ref)) return *id;
    const std::vector<CandidateRef> order = run.ToKeep(ref);
    // One store after another: a child's facts name its parents' ids, which
    // the library gives only as it stores them.
    for (const CandidateRef& step : order) {
        const Candidate& c = run.At(step);
        const std::optional<Origin> origin =
            c.kind == CandidateKind::Start ? std::optional<Origin>(startOrigin) : CandidateOrigin(run, step);
        const Sound::Message m = c.sound.ToMessage();
        const LibraryResult<Stored> kept = library.Store(Bytes(m.begin(), m.end()), origin.value());
        if (!kept) return kept.error();
        run.SetLibraryId(step, kept->id);
    }
    return run.LibraryId(ref).value();
}
