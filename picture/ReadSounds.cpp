#include "ReadSounds.h"

namespace picture {

LibraryResult<SoundSet> ReadSounds(SoundLibrary& library) {
    SoundSet sounds;
    const LibraryResult<std::size_t> read =
        library.EachSoundValues([&](const SoundValues& s) { sounds.Add(s.id, s.values, s.origin, s.starred); });
    if (!read) return read.error();
    return sounds;
}

}  // namespace picture
