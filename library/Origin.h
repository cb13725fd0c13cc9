#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Breed.h"
#include "MorphSwitches.h"

// Where a sound came from when it was seen.
enum class OriginKind {
    Randomized,  // drawn by the generator
    Received,    // the synth's current sound, asked for with a dump request
    File,        // opened from a .syx file
    Edited,      // changed by hand in the window
    Imported,    // imported into the library from a .syx file
    Evolved,     // bred in an Evolve run from parents in the library
    Morphed,     // a position between two sounds of the library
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
    // Evolved: the generation (1 for children of the sounds a run started
    // from), the parents' library ids in rank order, the Vary amount and
    // the locked rows (as `--lock` writes them, empty for none); with the
    // seed, the draw (which child of the seed's run), the morph switches and
    // the date text above, they make the sound again (EvolvedFactsOf).
    std::optional<std::int64_t> generation;
    std::vector<std::int64_t> parents;
    std::optional<std::int64_t> amount;
    std::string locks;
    // Morphed: `parents` are A and B, `amount` the position (0..100 %).

    static Origin Randomized(std::int64_t seed, std::int64_t draw, MorphSwitches morph, std::string dateText);
    static Origin Received();
    static Origin OpenedFrom(std::string path);
    static Origin Edited();
    static Origin ImportedFrom(std::string path);
    static Origin Evolved(const EvolvedFacts& facts);
    static Origin Morphed(std::int64_t a, std::int64_t b, int position);

    bool operator==(const Origin&) const = default;
};

// The word stored in the library and printed by the command-line tool:
// randomized, received, file, edited, imported, evolved (and "other").
const char* OriginKindName(OriginKind kind);
std::optional<OriginKind> OriginKindFromName(std::string_view name);

// "wheel,aftertouch,velocity,keyboard" with the switches that are on; empty
// when none is.
std::string MorphText(const MorphSwitches& morph);
// The reverse; nothing when an item is not one of the four names.
std::optional<MorphSwitches> MorphFromText(std::string_view text);

// What breeds an evolved sound again; nothing when the origin is not
// Evolved or a fact is missing or unreadable.
std::optional<EvolvedFacts> EvolvedFactsOf(const Origin& origin);

// "12,34,5" and back; nothing for a list that is not ids.
std::string IdListText(const std::vector<std::int64_t>& ids);
std::optional<std::vector<std::int64_t>> IdListFromText(std::string_view text);

// One line for people, e.g. "randomized: seed 1700000000, draw 3, morph
// wheel,velocity, date 24/05/17", "evolved: generation 2, parents 12,7,
// seed 1700000001, draw 3, amount 25, locks 11-15, morph wheel, date
// 24/05/17" or "opened from /home/me/pad.syx".
std::string DescribeOrigin(const Origin& origin);
