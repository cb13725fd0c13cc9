// The map's points coloured by what the user sorts sounds by, in place of
// where they came from: by category, or by whether they have a tag (a
// feature or a category will do as well). Colours are 0xRRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryTypes.h"
#include "SoundSet.h"

namespace picture {

struct MapColours {
    // Each point's group, in the order of the sounds: an index into
    // `names` and `rgb`.
    std::vector<std::uint8_t> group;
    // The legend, a line per group.
    std::vector<std::string> names;
    std::vector<std::uint32_t> rgb;
    // The group drawn under the others (the sounds without the tag, the ones
    // without a category), so that the few that have it are never hidden.
    std::optional<std::uint8_t> behind;
};

// The most categories told apart: the user's own names past the standard
// ones share the last colour, "other names".
inline constexpr std::size_t kMostCategoryColours = 20;

// By category: the standard categories in their order and colours, then the
// user's own names (alphabetically, in any case), then "none".
// `categories` may be in any order; a sound not among `sounds` is passed over.
MapColours ColoursByCategory(const SoundSet& sounds, const std::vector<SoundCategory>& categories);

// By a label: the sounds in `labelled` (ids, ascending) in one colour under
// the label's name, the others greyed as "without it".
MapColours ColoursByLabel(const SoundSet& sounds, const std::string& label, const std::vector<SoundId>& labelled);

}  // namespace picture
