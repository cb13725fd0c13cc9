#pragma once

// Between two sounds: a sound part of the way from one to the other, and the
// rows in which two sounds differ.

#include <optional>
#include <vector>

#include "Sound.h"

// The sound t % (0..100) of the way from A to B:
//  - an amount row (nl3::Kind::Amount) becomes a + (b - a) * t / 100, the
//    fraction cut off towards a, so 0 gives A's value and 100 B's;
//  - a list row (a choice, a switch, a row without sound) has no value
//    between two, so it takes A's value below 50 % and B's from 50 % on.
// The name is "MORPH " and t ("MORPH 37"), padded with blanks. The sound is
// given as its message reads back (the checksum row holds the real sum).
// Nothing when t is outside 0..100.
std::optional<Sound> Morph(const Sound& a, const Sound& b, int t);

struct SoundDifferences {
    std::vector<int> rows;  // ascending
    bool name = false;      // the 16 name characters differ

    bool operator==(const SoundDifferences&) const = default;
};

// The rows whose values differ, and whether the names do. The checksum row
// is left out: the message computes it from the others, so it differs
// exactly when something else does and says nothing of its own.
SoundDifferences Differences(const Sound& a, const Sound& b);
