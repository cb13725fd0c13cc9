/*
 * Copies each sound the library hands over into one set, with the damaged count; a failed read
 * returns only its error.
 */
#include "ReadSounds.h"

namespace picture {

LibraryResult<SoundSet> ReadSounds(SoundLibrary& library) {
    SoundSet sounds;
    std::size_t damaged = 0;
    const LibraryResult<std::size_t> read = library.EachSoundValues(
        [&](const SoundValues& s) { sounds.Add(s.id, s.values, s.origin, s.starred); }, damaged);
    if (!read) return read.error();
    sounds.SetDamagedLeftOut(damaged);
    return sounds;
}

}  // namespace picture
