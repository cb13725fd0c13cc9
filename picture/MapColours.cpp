#include "MapColours.h"

#include <algorithm>
#include <array>
#include <map>

#include "Categories.h"

namespace picture {
namespace {

// Eleven categories apart at a glance, in the order of kCategories, then a
// few more for the user's own names.
constexpr std::array<std::uint32_t, 11> kCategoryRgb{
    0x1F4E9A,  // Bass: deep blue
    0xD62728,  // Lead: red
    0x2CA02C,  // Pad: green
    0xFF7F0E,  // Pluck: orange
    0x9467BD,  // Keys: violet
    0xBCA000,  // Brass: brass
    0x8C564B,  // Strings: brown
    0xE377C2,  // FX: pink
    0x17BECF,  // Arp: cyan
    0x393B79,  // Percussion: ink
    0x7F7F7F,  // Other: grey
};
constexpr std::array<std::uint32_t, 4> kOwnRgb{0x6B8E23, 0xA0522D, 0x4682B4, 0xC71585};
constexpr std::uint32_t kOthers = 0x404040;
constexpr std::uint32_t kNone = 0xCFCFCF;
constexpr std::uint32_t kLabelled = 0xD81B60;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

}  // namespace

MapColours ColoursByCategory(const SoundSet& sounds, const std::vector<SoundCategory>& categories) {
    MapColours colours;
    for (std::size_t k = 0; k < kCategories.size(); ++k) {
        colours.names.emplace_back(kCategories[k]);
        colours.rgb.push_back(kCategoryRgb[k]);
    }
    // The user's own names, each once whatever its case.
    std::map<std::string, std::string> own;
    for (const SoundCategory& c : categories)
        if (!CategoryNamed(c.name)) own.emplace(Lower(c.name), c.name);
    std::map<std::string, std::uint8_t> groupOf;
    for (std::size_t k = 0; k < kCategories.size(); ++k)
        groupOf.emplace(Lower(std::string(kCategories[k])), static_cast<std::uint8_t>(k));
    // Past the most that can be told apart, the rest share one colour.
    std::optional<std::uint8_t> others;
    for (const auto& [key, name] : own) {
        const auto next = static_cast<std::uint8_t>(colours.names.size());
        if (colours.names.size() + 2 < kMostCategoryColours) {
            groupOf.emplace(key, next);
            colours.names.push_back(name);
            colours.rgb.push_back(kOwnRgb[(next - kCategories.size()) % kOwnRgb.size()]);
            continue;
        }
        if (!others) {
            others = next;
            colours.names.emplace_back("other names");
            colours.rgb.push_back(kOthers);
        }
        groupOf.emplace(key, *others);
    }
    const auto none = static_cast<std::uint8_t>(colours.names.size());
    colours.names.emplace_back("none");
    colours.rgb.push_back(kNone);
    colours.behind = none;
    colours.group.assign(sounds.Size(), none);
    for (const SoundCategory& c : categories)
        if (const std::optional<std::size_t> i = sounds.IndexOf(c.id)) colours.group[*i] = groupOf.at(Lower(c.name));
    return colours;
}

MapColours ColoursByLabel(const SoundSet& sounds, const std::string& label, const std::vector<SoundId>& labelled) {
    MapColours colours;
    colours.names = {label, "without it"};
    colours.rgb = {kLabelled, kNone};
    colours.behind = 1;
    colours.group.assign(sounds.Size(), 1);
    for (const SoundId id : labelled)
        if (const std::optional<std::size_t> i = sounds.IndexOf(id)) colours.group[*i] = 0;
    return colours;
}

}  // namespace picture
