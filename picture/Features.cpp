/*
 * Turns a sound's values into a byte code for measuring distances and into a 128-bit hash for
 * telling sounds apart. One column layout, derived from the row table, serves the column list, the
 * width and the packing, so byte c of a code belongs to FeatureColumns()[c]. A caller sizes its
 * buffer by CodeWidth() before PackCode fills it. The hash ignores the layout and takes in every
 * value, even of rows the code leaves out.
 */
#include "Features.h"

#include <algorithm>
#include <vector>

namespace picture {

namespace {

struct Layout {
    std::vector<FeatureColumn> columns;
    std::size_t width = 0;
};

// Built on the first call and unchanged after it, so the span FeatureColumns() returns stays
// valid.
const Layout& TheLayout() {
    static const Layout layout = [] {
        Layout l;
        for (int row = 0; row < nl3::kParamCount; ++row) {
            const nl3::RowDef& r = nl3::kRows[static_cast<std::size_t>(row)];
            // Unused bits, fixed values and the checksum say nothing of the sound.
            if (r.section == nl3::Section::None) continue;
            if (nl3::IsListRow(row)) {
                for (int v = r.minValue; v <= r.maxValue; ++v) l.columns.push_back({row, v});
            } else {
                l.columns.push_back({row, -1});
            }
        }
        // Rounds up to whole 16s: 100 columns give 112 bytes, 96 stay 96.
        l.width = (l.columns.size() + 15) / 16 * 16;
        return l;
    }();
    return layout;
}

}  // namespace

std::span<const FeatureColumn> FeatureColumns() { return TheLayout().columns; }

std::size_t CodeWidth() { return TheLayout().width; }

void PackCode(const nl3::Values& values, std::uint8_t* code) {
    const Layout& l = TheLayout();
    // The loop writes only the columns; the padding must be zero too, or leftover bytes would
    // count in SquaredDistance over the full width.
    std::fill(code, code + l.width, std::uint8_t{0});
    for (std::size_t c = 0; c < l.columns.size(); ++c) {
        const FeatureColumn& column = l.columns[c];
        const nl3::RowDef& r = nl3::kRows[static_cast<std::size_t>(column.row)];
        const std::int32_t value = values[static_cast<std::size_t>(column.row)];
        if (column.choice >= 0) {
            code[c] = value == column.choice ? 255 : 0;
        } else {
            const int span = r.maxValue - r.minValue;
            const int step = std::clamp(value - r.minValue, 0, span);
            // Adding half the span rounds to nearest: for a span of 127, step 64 gives (16320 +
            // 63) / 127 = 129, where plain division gives 128.
            code[c] = static_cast<std::uint8_t>((255 * step + span / 2) / span);
        }
    }
}

namespace {

// splitmix64's finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

ValuesHash HashValues(const nl3::Values& values) {
    // Two chains, each one multiply a value, with different starts and
    // multipliers, then mixed: 128 bits, cheap enough for a million sounds.
    std::uint64_t high = 0x243F6A8885A308D3ULL;
    std::uint64_t low = 0x13198A2E03707344ULL;
    for (const std::int32_t v : values) {
        // Through 32 unsigned bits first, so that a negative value is not sign-extended: -1 enters
        // as 0xFFFFFFFF.
        const auto u = static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
        high = (high ^ u) * 0x100000001B3ULL;
        low = (low + u) * 0x9E3779B97F4A7C15ULL;
        // A multiply carries differences only upwards; the shift brings high bits back down before
        // the next value.
        low ^= low >> 29;
    }
    return {Mix(high), Mix(low)};
}

}  // namespace picture
