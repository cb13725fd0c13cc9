// The library's sounds as a SoundSet, read in one pass: what the map, "more
// like this" and pelorin-cli's similar and map commands start from.
#pragma once

#include "LibraryResult.h"
#include "SoundLibrary.h"
#include "SoundSet.h"

namespace picture {

LibraryResult<SoundSet> ReadSounds(SoundLibrary& library);

}  // namespace picture
