#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MorphSwitches.h"

// Where a sound came from when it was seen.
enum class OriginKind {
    Randomized,  // drawn by the generator
    Received,    // the synth's current sound, asked for with a dump request
    File,        // opened from a .syx file
    Edited,      // changed by hand in the window
    Imported,    // imported into the library from a .syx file
    Other,       // a kind a newer Pelorin wrote into its library
};

struct Origin {
    OriginKind kind = OriginKind::Received;
    // Randomized: the calendar time the generator was seeded with and which
    // draw since then (1 for the first), so that `pelorin-cli randomize
    // --seed SEED --count DRAW` gives the sound again; the morph switches
    // and the date text of its name. Each is empty when it is not known.
    std::optional<std::int64_t> seed;
    std::optional<std::int64_t> draw;
    std::optional<MorphSwitches> morph;
    std::string dateText;
    // File and Imported: the file's path.
    std::string path;

    static Origin Randomized(std::int64_t seed, std::int64_t draw, MorphSwitches morph, std::string dateText);
    static Origin Received();
    static Origin OpenedFrom(std::string path);
    static Origin Edited();
    static Origin ImportedFrom(std::string path);

    bool operator==(const Origin&) const = default;
};

// The word stored in the library and printed by the command-line tool:
// randomized, received, file, edited, imported (and "other").
const char* OriginKindName(OriginKind kind);
std::optional<OriginKind> OriginKindFromName(std::string_view name);

// "wheel,aftertouch,velocity,keyboard" with the switches that are on; empty
// when none is.
std::string MorphText(const MorphSwitches& morph);
// The reverse; nothing when an item is not one of the four names.
std::optional<MorphSwitches> MorphFromText(std::string_view text);

// One line for people, e.g. "randomized: seed 1700000000, draw 3, morph
// wheel,velocity, date 24/05/17" or "opened from /home/me/pad.syx".
std::string DescribeOrigin(const Origin& origin);
