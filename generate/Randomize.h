#pragma once

// Random sounds, varied sounds and the quiet "!Panic!" copy, as functions of
// a sound: the generator they draw from is the caller's.

#include <optional>
#include <string>

#include "Locks.h"
#include "MorphSwitches.h"
#include "Random.h"
#include "Sound.h"

// What decides a random draw besides the sound it starts from and the
// generator.
struct DrawSettings {
    MorphSwitches morph;   // a group whose switch is off is held at its centre (0)
    nl3::Locks locks;      // rows that keep the starting sound's value
    std::string dateText;  // "YY/MM/DD", the date in the name (LocalDateText)

    bool operator==(const DrawSettings&) const = default;
};

// Draws every value anew and names the sound "YY/MM/DD-n". A locked row
// keeps `from`'s value, but its draws are still made, so every other row
// gets what it would get without locks.
Sound Randomize(const Sound& from, const DrawSettings& settings, Generator& generator);

// A sound `percent` (0..100) of the way from `from`, c, towards the one r
// that Randomize would draw from the same generator state and settings:
// each row becomes c + (r - c) * percent / 100 with the fraction cut off
// towards c, so locked rows keep c, 0 % keeps every value and 100 % is
// Randomize. Named as Randomize names, with "VAR" for "RND" below 100 %.
// Nothing, with nothing drawn, when percent is outside 0..100.
std::optional<Sound> Vary(const Sound& from, int percent, const DrawSettings& settings, Generator& generator);

// The quiet "!Panic!" version of a sound: no release, low output, the rows
// that make it loud or moving at 0. Draws nothing.
Sound ApplyPanic(const Sound& from);
