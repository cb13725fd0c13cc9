#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Randomize.h"

// Sounds 1..count of the run that `seed` (a calendar time) starts, with every morph group on
// and `date` in their names: what `pelorin-cli randomize --seed SEED --count
// COUNT --date DATE` makes.
inline std::vector<Sound> RandomSounds(std::int64_t seed, std::size_t count, const char* date = "24/05/17") {
    Generator generator = Generator::Started(static_cast<std::uint32_t>(seed));
    std::vector<Sound> sounds;
    Sound sound;
    for (std::size_t i = 0; i < count; ++i) {
        sound = Randomize(sound, {{}, {}, date}, generator);
        sounds.push_back(sound);
    }
    return sounds;
}

// The first of them.
inline Sound RandomSound(std::int64_t seed, const char* date = "24/05/17") {
    return RandomSounds(seed, 1, date).front();
}
