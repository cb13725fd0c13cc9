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
// were. A stored message whose data does not decode (which Store never
// lets in) is passed over. Throws SqlFailure; SoundLibrary::EachSoundValues
// is the guarded way in.
std::size_t ReadEachSoundValues(sqlite3* db, const std::function<void(const SoundValues&)>& visit);
