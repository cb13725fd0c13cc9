// How a sound becomes a point for the library map and for "more like this":
// every row that carries sound, scaled to its range so that each counts from
// 0 to 1, and every list row (a waveform, a destination, a switch) as one
// column per choice, so that two different choices are as far apart as any
// other two. The columns are kept as bytes, 0 to 255 standing for 0 to 1:
// a million sounds fit in memory, and distances are sums of small integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "PatchCodec.h"

namespace picture {

// One column of the packed code.
struct FeatureColumn {
    int row;
    int choice;  // the value a list row's column stands for; -1 for a scaled row
};

// Every column, rows in table order, a list row's choices in value order.
std::span<const FeatureColumn> FeatureColumns();

// Bytes of one sound's code: the columns, padded with zero bytes to a
// multiple of 16 so that a scan over codes runs in whole vector registers.
std::size_t CodeWidth();

// Writes CodeWidth() bytes: a scaled row as round(255 * (value - min) /
// (max - min)), clamped to its range; a list row's column 255 for its
// value's choice and 0 for the others (a value outside the range sets none).
void PackCode(const nl3::Values& values, std::uint8_t* code);

// The squared distance between two codes of `width` bytes, in bytes
// squared: divide by 255² for the distance in the 0..1 scale. Written so that
// the compiler turns it into whole-register arithmetic.
inline std::uint32_t SquaredDistance(const std::uint8_t* a, const std::uint8_t* b, std::size_t width) {
    std::uint32_t sum = 0;
    for (std::size_t c = 0; c < width; ++c) {
        const int d = int{a[c]} - int{b[c]};
        sum += static_cast<std::uint32_t>(d * d);
    }
    return sum;
}

// A hash of all 234 values in 128 bits: equal values give equal hashes, and
// two different sounds share one with odds too small to matter (about 1 in
// 10^26 for a million sounds).
struct ValuesHash {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(const ValuesHash&, const ValuesHash&) = default;
    friend auto operator<=>(const ValuesHash&, const ValuesHash&) = default;
};
ValuesHash HashValues(const nl3::Values& values);

}  // namespace picture
