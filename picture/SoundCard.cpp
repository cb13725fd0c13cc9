#include "SoundCard.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace picture {

namespace {

// Hues around the colour wheel in section order, so that neighbouring bands
// differ; the morph groups share the hues of what they mostly move.
constexpr std::array<std::uint32_t, nl3::kSections.size() + 1> kColours{
    0x808080,  // none
    0x2E6FD8,  // oscillators
    0x17A589,  // LFO 1
    0x1E8449,  // LFO 2
    0xD35400,  // amp envelope
    0x7D3C98,  // output
    0xC0392B,  // filter envelope
    0xB7950B,  // mod envelope
    0x922B21,  // filter
    0x2874A6,  // unison
    0x5D6D7E,  // glide
    0xAF601A,  // arpeggiator
    0x148F77,  // vibrato
    0x34495E,  // voice
    0x6C3483,  // wheel morph
    0x1A5276,  // aftertouch morph
    0x9A7D0A,  // velocity morph
    0x0E6655,  // keyboard morph
};

std::uint32_t Tint(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (rgb >> shift) & 0xFF;
        out |= ((c + 3 * 255) / 4) << shift;
    }
    return out;
}

bool IsMorph(nl3::Section s) {
    return s == nl3::Section::WheelMorph || s == nl3::Section::AtMorph || s == nl3::Section::VelMorph ||
           s == nl3::Section::KbdMorph;
}

constexpr float kLineGap = 0.04F;
constexpr float kLineHeight = (1.0F - kLineGap) / 2;

}  // namespace

std::uint32_t SectionColour(nl3::Section section) { return kColours.at(static_cast<std::size_t>(section)); }

CardGeometry SoundCardGeometry(const nl3::Values& values) {
    // Both lines share one bar width: the longer line fills the card.
    std::size_t lineRows[2] = {0, 0};
    for (const nl3::SectionDef& def : nl3::kSections) lineRows[IsMorph(def.section) ? 1 : 0] += nl3::SectionRows(def.section).size();
    const float barWidth = 1.0F / static_cast<float>(std::max(lineRows[0], lineRows[1]));

    CardGeometry card;
    float x[2] = {0, 0};
    for (const nl3::SectionDef& def : nl3::kSections) {
        const int line = IsMorph(def.section) ? 1 : 0;
        const float top = static_cast<float>(line) * (kLineHeight + kLineGap);
        const std::uint32_t colour = SectionColour(def.section);
        const auto rows = nl3::SectionRows(def.section);
        card.bands.push_back({x[line], top, barWidth * static_cast<float>(rows.size()), kLineHeight, Tint(colour)});
        for (const int row : rows) {
            const nl3::RowDef& r = nl3::kRows[static_cast<std::size_t>(row)];
            const int value = std::clamp(static_cast<int>(values[static_cast<std::size_t>(row)]), r.minValue, r.maxValue);
            const float share = static_cast<float>(value - r.minValue) / static_cast<float>(r.maxValue - r.minValue);
            CardRect bar{x[line], 0, barWidth, 0, colour};
            if (r.minValue < 0) {
                // From the line of 0, near the middle, up for a positive
                // amount and down for a negative one.
                const float zero = static_cast<float>(-r.minValue) / static_cast<float>(r.maxValue - r.minValue);
                const float base = top + kLineHeight * (1.0F - zero);
                const float end = top + kLineHeight * (1.0F - share);
                bar.y = std::min(base, end);
                bar.height = std::abs(end - base);
            } else {
                bar.height = kLineHeight * share;
                bar.y = top + kLineHeight - bar.height;
            }
            card.bars.push_back(bar);
            x[line] += barWidth;
        }
    }
    return card;
}

}  // namespace picture
