// A sound card: a small picture of all of a sound's rows at once. Two lines
// of bars: the first holds the oscillators, LFOs, envelopes, filter and the
// rest of the voice, the second the four morph groups. Each section is a
// band in its own colour, and each of its rows a bar as high as its value
// within its range; a row whose range runs both sides of 0 (a morph amount)
// grows up or down from the band's middle.
//
// Everything is in a unit square (x right, y down); the painter scales it.
#pragma once

#include <cstdint>
#include <vector>

#include "ParamTable.h"
#include "PatchCodec.h"

namespace picture {

struct CardRect {
    float x = 0, y = 0, width = 0, height = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    friend bool operator==(const CardRect&, const CardRect&) = default;
};

struct CardGeometry {
    std::vector<CardRect> bands;  // one a section, light
    std::vector<CardRect> bars;   // one a row that carries sound, dark
    friend bool operator==(const CardGeometry&, const CardGeometry&) = default;
};

// A section's own colour (0xRRGGBB): its bars; its band is a light tint of it.
std::uint32_t SectionColour(nl3::Section section);

CardGeometry SoundCardGeometry(const nl3::Values& values);

}  // namespace picture
