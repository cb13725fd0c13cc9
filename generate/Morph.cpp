/*
 * Blends two sounds row by row, or lists the rows in which they differ. The checksum row is
 * blended like the rest and left for Settled to put right.
 */
#include "Morph.h"

#include <cstdint>
#include <string>

#include "ParamTable.h"

namespace {

constexpr int kChecksumRow = nl3::kParamCount - 1;

}  // namespace

std::optional<Sound> Morph(const Sound& a, const Sound& b, int t) {
    if (t < 0 || t > 100) return std::nullopt;
    Sound morph = a;
    for (int row = 0; row < nl3::kParamCount; ++row) {
        // From 10 to 3 at 50 the step is -350 / 100 = -3, giving 7; from 3 to 10 it gives 6.
        const std::int64_t from = a.Value(row);
        const std::int64_t to = b.Value(row);
        // Division in 64 bits cuts towards zero, that is towards a.
        const std::int64_t value = nl3::IsListRow(row) ? (t < 50 ? from : to) : from + (to - from) * t / 100;
        morph.SetValue(row, static_cast<std::int32_t>(value));
    }
    const std::string name = "MORPH " + std::to_string(t);
    nl3::NameField field{};
    field.fill(' ');
    // The longest name, "MORPH 100", has 9 characters and fits the field.
    for (std::size_t i = 0; i < name.size(); ++i) field[i] = static_cast<unsigned char>(name[i]);
    morph.SetNameField(field);
    return morph.Settled();
}

SoundDifferences Differences(const Sound& a, const Sound& b) {
    SoundDifferences d;
    for (int row = 0; row < nl3::kParamCount; ++row)
        if (row != kChecksumRow && a.Value(row) != b.Value(row)) d.rows.push_back(row);
    d.name = a.NameField() != b.NameField();
    return d;
}
