// Every sound's values at once, for the library map and for "more like
// this": one query over the sounds and their messages, each message decoded
// as it comes, so that a million sounds pass without being held as rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Origin.h"
#include "PatchCodec.h"

struct sqlite3;

using SoundId = std::int64_t;

// One sound as the pictures need it.
struct SoundValues {
    SoundId id = 0;
    nl3::Values values{};
    OriginKind origin = OriginKind::Other;
    bool starred = false;
};

// Calls `visit` for every sound, ids ascending, and returns how many there
// were. A stored message that is not a whole sound (damaged: Store never
// lets one in) is passed over and counted in `damaged` when given. Throws
// SqlFailure; SoundLibrary::EachSoundValues is the guarded way in.
std::size_t ReadEachSoundValues(sqlite3* db, const std::function<void(const SoundValues&)>& visit,
                                std::size_t* damaged = nullptr);
