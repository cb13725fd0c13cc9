#pragma once

// Keeping the candidates of an Evolve run in the library, each with what
// makes it again.

#include "EvolveRun.h"
#include "LibraryResult.h"
#include "Origin.h"
#include "SoundLibrary.h"

// Where a candidate came from, as the library keeps it: a random start sound
// as Randomize drew it (seed, draw, morph, date), a bred child with its
// facts (its parents must be kept first), a kept-parent tile as its source.
// Nothing for a start sound, which came from outside the run, or for a
// child whose parents are not kept.
std::optional<Origin> CandidateOrigin(const EvolveRun& run, CandidateRef ref);

// Keeps a candidate (one that was auditioned or used) so that the library
// can make it again: first the candidates it needs that are not kept yet,
// each with its own origin (EvolveRun::ToKeep's order), then the candidate;
// the run learns each id as it is stored, so after a failure what was kept
// stays kept and known. A start sound not kept yet goes in with
// `startOrigin`, where the window got it. A candidate kept already is not
// stored again. `asSent`: the candidate's bytes as they went to the synth
// (its name by the send rule), kept in place of the run's own; a candidate
// kept before under the run's name is then kept again as sent. Returns the
// candidate's id.
LibraryResult<SoundId> KeepCandidate(SoundLibrary& library, EvolveRun& run, CandidateRef ref,
                                     const Origin& startOrigin, const std::optional<Bytes>& asSent = std::nullopt);
