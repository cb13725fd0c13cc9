// The envelope picture's curves and the sound card's bars for chosen values,
// and how a sound's rows become its code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Envelopes.h"
#include "Features.h"
#include "PictureTestSupport.h"
#include "SoundCard.h"

namespace {

using picture::CurvePoint;
using picture::EnvelopeCurve;
using picture::EnvelopePicture;

// The width of a stage in slots. The + 1 keeps a stage at 0 visible: 0 gives 1/128, 31 gives 0.25,
// 63 gives 0.5 and 127 a whole slot. Dividing by 128 is exact in a float, so sums of these widths
// carry hardly any rounding.
float Slot(int value) { return static_cast<float>(value + 1) / 128.0F; }

// A curve boiled down to the two points the envelope cases compare: its first peak and its end.
struct Extent {
    float peakX = 0;  // where the level is farthest from 0 first
    float peak = 0;   // that level
    float endX = 0;
    float endLevel = 0;
};

// Needs at least one point, because it reads the last one. The comparison is strict, so of several
// equally high points the first one counts: with full sustain the peak stays at the end of the
// attack rather than moving to the key's release. A flat curve keeps peak and peakX at 0. Absolute
// values let an inverted curve report a peak of -1.
Extent ExtentOf(const std::vector<CurvePoint>& points) {
    Extent e;
    for (const CurvePoint& p : points)
        if (std::abs(p.level) > std::abs(e.peak)) e = {p.x, p.level, 0, 0};
    e.endX = points.back().x;
    e.endLevel = points.back().level;
    return e;
}

// The level at x, read off the polyline (the last point at x where it jumps).
float LevelAt(const std::vector<CurvePoint>& points, float x) {
    // Takes the first segment that ends at or after x and interpolates along it: between (0, 0)
    // and (1, 1), x = 0.5 gives 0.5. Segments without width are passed over, which also keeps the
    // division from being by zero. Beyond the last point, the last level holds.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].x >= x && points[i].x > points[i - 1].x)
            return points[i - 1].level +
                   (points[i].level - points[i - 1].level) * (x - points[i - 1].x) / (points[i].x - points[i - 1].x);
    return points.back().level;
}

// One row of the envelope table: what labels a failure, rows are the changes to Init Patch, and
// curve picks the envelope to look at. The rows list only refers to an array that lives as long as
// the table built in place, so a case copied out to outlive its table would be left with a
// dangling list.
struct EnvelopeCase {
    const char* what;
    std::initializer_list<std::pair<std::string_view, int>> rows;
    // Returns a reference into the picture it is given, so that picture must outlive the use of
    // the curve.
    std::function<const EnvelopeCurve&(const EnvelopePicture&)> curve;
    float peakX, peak, keyUp, endX;
};

const EnvelopeCurve& Amp(const EnvelopePicture& p) { return p.amp; }
const EnvelopeCurve& Filter(const EnvelopePicture& p) { return p.filter; }
const EnvelopeCurve& Mod(const EnvelopePicture& p) { return p.mod; }

TEST(EnvelopeGeometry, StagesFollowTheirRows) {
    // The 0.5 in each case is the half slot for which the key is held after the last stage before
    // it. In the filter case, attack 63 and decay 31 give 0.5 + 0.25 + 0.5 = 1.25 for the key's
    // release, and release 10 adds 11/128. The two mod cases end at the same x, 62/128 + 0.5, but
    // with Decay/Release at 1 the decay comes after the release of the key instead of before it.
    const EnvelopeCase cases[] = {
        {"shortest amp stages, full sustain",
         {{"Amp Attack", 0}, {"Amp Decay", 0}, {"Amp Sustain", 127}, {"Amp Release", 0}, {"Amp exp. Attack", 0}},
         Amp, Slot(0), 1, 2 * Slot(0) + 0.5F, 2 * Slot(0) + 0.5F + Slot(0)},
        {"longest amp stages, no sustain",
         {{"Amp Attack", 127}, {"Amp Decay", 127}, {"Amp Sustain", 0}, {"Amp Release", 127}, {"Amp exp. Attack", 0}},
         Amp, 1, 1, 2.5F, 3.5F},
        {"filter envelope at full amount",
         {{"Filter Attack", 63}, {"Filter Decay", 31}, {"Filter Sustain", 64}, {"Filter Release", 10},
          {"Filter Env Amount", 127}, {"Filter Env. Invert", 0}, {"Filter exp. Attack", 0}},
         Filter, Slot(63), 1, Slot(63) + Slot(31) + 0.5F, Slot(63) + Slot(31) + 0.5F + Slot(10)},
        {"inverted filter envelope",
         {{"Filter Attack", 0}, {"Filter Decay", 0}, {"Filter Sustain", 0}, {"Filter Release", 0},
          {"Filter Env Amount", 127}, {"Filter Env. Invert", 1}, {"Filter exp. Attack", 0}},
         Filter, Slot(0), -1, 2 * Slot(0) + 0.5F, 2 * Slot(0) + 0.5F + Slot(0)},
        {"mod envelope decaying while the key is held",
         {{"MOD Env Attack", 20}, {"MOD Env Decay", 40}, {"MOD Env Amount", 127}, {"MOD Env Invert", 0},
          {"MOD Env Decay/Release", 0}, {"MOD Env Repeat", 0}, {"MOD exp. Attack", 0}},
         Mod, Slot(20), 1, Slot(20) + Slot(40) + 0.5F, Slot(20) + Slot(40) + 0.5F},
        {"mod envelope held, then released",
         {{"MOD Env Attack", 20}, {"MOD Env Decay", 40}, {"MOD Env Amount", 127}, {"MOD Env Invert", 1},
          {"MOD Env Decay/Release", 1}, {"MOD Env Repeat", 0}, {"MOD exp. Attack", 0}},
         Mod, Slot(20), -1, Slot(20) + 0.5F, Slot(20) + 0.5F + Slot(40)},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable may share the namespace's name, since a name in front of :: is never looked
        // up as a variable. It has to be a named object, because curve refers into it.
        const EnvelopePicture picture = picture::EnvelopeGeometry(ValuesWith(c.rows));
        const EnvelopeCurve& curve = c.curve(picture);
        const Extent e = ExtentOf(curve.points);
        EXPECT_EQ(curve.points.front(), (CurvePoint{0, 0}));
        EXPECT_FLOAT_EQ(e.peakX, c.peakX);
        EXPECT_FLOAT_EQ(e.peak, c.peak);
        EXPECT_FLOAT_EQ(curve.keyUp, c.keyUp);
        EXPECT_FLOAT_EQ(e.endX, c.endX);
        EXPECT_FLOAT_EQ(e.endLevel, 0);
        // The longest amp case ends at 3.5 slots, so the picture's width must be at least that.
        EXPECT_LE(e.endX, picture::kEnvelopeSlots);
        // Points may share an x, since equal neighbours still count as sorted. A curve may
        // therefore step straight up or down but never run backwards.
        EXPECT_TRUE(std::is_sorted(curve.points.begin(), curve.points.end(),
                                   [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; }));
    }
}

TEST(EnvelopeGeometry, SustainAmountAndAttackShape) {
    // The sustain level is held from the end of the decay to the key's release.
    const nl3::Values half = ValuesWith({{"Amp Attack", 10}, {"Amp Decay", 10}, {"Amp Sustain", 127 / 2},
                                         {"Amp Release", 10}, {"Amp exp. Attack", 0}});
    const EnvelopeCurve amp = picture::EnvelopeGeometry(half).amp;
    // A quarter slot before the key's release is the middle of the held half slot. Together with
    // the check at keyUp, it shows that the level stays put up to the release. 127 / 2 is integer
    // division, hence 63.
    EXPECT_FLOAT_EQ(LevelAt(amp.points, amp.keyUp - 0.25F), 63.0F / 127.0F);
    EXPECT_FLOAT_EQ(LevelAt(amp.points, amp.keyUp), 63.0F / 127.0F);

    // The filter envelope scales with its amount; at 0 it is flat.
    const nl3::Values none = ValuesWith({{"Filter Env Amount", 0}, {"Filter Sustain", 100}});
    // Sustain is set to 100 so that a level left unscaled by the amount would show up here.
    for (const CurvePoint& p : picture::EnvelopeGeometry(none).filter.points) EXPECT_EQ(p.level, 0);

    // The exponential attack rises slowly first: at half its time it is well
    // under the straight line's half.
    const auto midAttack = [](int exp) {
        const EnvelopeCurve c =
            picture::EnvelopeGeometry(ValuesWith({{"Amp Attack", 127}, {"Amp exp. Attack", exp}})).amp;
        // Attack 127 is one whole slot wide, so x = 0.5 is exactly half the attack's time.
        return LevelAt(c.points, 0.5F);
    };
    EXPECT_FLOAT_EQ(midAttack(0), 0.5F);
    // A plain square would give exactly 0.25 at half time, so the curve has to lie lower than
    // that.
    EXPECT_LT(midAttack(1), 0.25F);
}

TEST(EnvelopeGeometry, ModRepeatRunsCyclesWhileTheKeyIsHeld) {
    const auto peaks = [](int repeat) {
        const EnvelopeCurve c = picture::EnvelopeGeometry(
                                    ValuesWith({{"MOD Env Attack", 30}, {"MOD Env Decay", 30}, {"MOD Env Amount", 127},
                                                {"MOD Env Decay/Release", 0}, {"MOD Env Repeat", repeat}}))
                                    .mod;
        // Comparing with exactly 1 works because the amount is at its full 127. Each cycle touches
        // the top at a single point, so counting those points counts the cycles.
        return std::count_if(c.points.begin(), c.points.end(), [](const CurvePoint& p) { return p.level == 1; });
    };
    EXPECT_EQ(peaks(0), 1);
    // Cycles of 2 × 31/128 slots fit four times into the two slots they may fill.
    EXPECT_EQ(peaks(1), 4);
}

// One row of the LFO table. The curve's x runs from 0 to 1 over the whole width, whatever the
// number of cycles, and levels are signed, with the amount as their limit.
struct LfoCase {
    const char* what;
    std::initializer_list<std::pair<std::string_view, int>> rows;
    picture::LfoShape shape;
    float cycles;
    double hertz;
    float first;  // the level at the start
    float lowest, highest;
};

TEST(LfoGeometry, ShapeRateAmountAndInvert) {
    // Rate 0 draws one cycle and rate 127 four. The saw starts at -1 because it is inverted. In
    // the clock-synced case Rate is 0 and Divisor 127, so the four cycles can only come from the
    // divisor; hertz is expected to be 0 there. The LFO1 row is 0 to keep the cycles repeating;
    // the next test sets LFO2's own row to 1 and gets a single one.
    const LfoCase cases[] = {
        {"slow triangle at full amount",
         {{"LFO1 Waveform", 0}, {"LFO1 Rate", 0}, {"LFO1 Amount", 127}, {"LFO1 Invert", 0}, {"LFO1 ClockSync", 0},
          {"LFO1", 0}},
         picture::LfoShape::Triangle, 1, 0.0625, 0, -1, 1},
        {"fastest square at half amount",
         {{"LFO1 Waveform", 2}, {"LFO1 Rate", 127}, {"LFO1 Amount", 127 / 2}, {"LFO1 Invert", 0},
          {"LFO1 ClockSync", 0}, {"LFO1", 0}},
         picture::LfoShape::Square, 4, 512, 63.0F / 127, -63.0F / 127, 63.0F / 127},
        {"inverted saw",
         {{"LFO1 Waveform", 1}, {"LFO1 Rate", 0}, {"LFO1 Amount", 127}, {"LFO1 Invert", 1}, {"LFO1 ClockSync", 0},
          {"LFO1", 0}},
         picture::LfoShape::Saw, 1, 0.0625, -1, -1, 1},
        {"clock-synced: the divisor is the rate",
         {{"LFO1 Waveform", 0}, {"LFO1 Rate", 0}, {"LFO1 Divisor", 127}, {"LFO1 Amount", 127}, {"LFO1 Invert", 0},
          {"LFO1 ClockSync", 1}, {"LFO1", 0}},
         picture::LfoShape::Triangle, 4, 0, 0, -1, 1},
    };
    for (const LfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        const picture::LfoCurve lfo = picture::EnvelopeGeometry(ValuesWith(c.rows)).lfo1;
        EXPECT_EQ(lfo.shape, c.shape);
        EXPECT_FLOAT_EQ(lfo.cycles, c.cycles);
        EXPECT_NEAR(lfo.hertz, c.hertz, 1e-9);
        EXPECT_FLOAT_EQ(lfo.points.front().level, c.first);
        EXPECT_FLOAT_EQ(lfo.points.front().x, 0);
        EXPECT_FLOAT_EQ(lfo.points.back().x, 1);
        // Both start from 0, so they are right for curves that reach both sides of it, as each
        // case here does.
        float lo = 0, hi = 0;
        for (const CurvePoint& p : lfo.points) {
            lo = std::min(lo, p.level);
            hi = std::max(hi, p.level);
        }
        EXPECT_FLOAT_EQ(lo, c.lowest);
        EXPECT_FLOAT_EQ(hi, c.highest);
    }
}

TEST(LfoGeometry, EnvModeRunsOneCycleAndRandomShapesRepeatForEqualValues) {
    // Rate 127 makes four cycles across the width, so the single cycle runs from 0 to 0.25 and its
    // triangle peaks a quarter of the way in, at 0.0625.
    const nl3::Values once = ValuesWith({{"LFO2 Waveform", 0}, {"LFO2 Rate", 127}, {"LFO2 Amount", 127}, {"LFO2", 1}, {"LFO2 Invert", 0}, {"LFO2 ClockSync", 0}});
    const picture::LfoCurve lfo = picture::EnvelopeGeometry(once).lfo2;
    EXPECT_TRUE(lfo.oneShot);
    // One triangle over the first quarter of four cycles' width, then still.
    EXPECT_FLOAT_EQ(LevelAt(lfo.points, 0.25F / 4), 1);
    // Strictly greater, because the point at 0.25 still belongs to the end of the cycle.
    for (const CurvePoint& p : lfo.points)
        if (p.x > 0.25F) {
            EXPECT_EQ(p.level, 0);
        }

    const nl3::Values random = ValuesWith({{"LFO2 Waveform", 4}, {"LFO2 Rate", 64}, {"LFO2 Amount", 100}});
    // Two separate calls must agree point for point, so a random shape has to follow from the
    // values and not from a generator that runs on between calls.
    EXPECT_EQ(picture::EnvelopeGeometry(random).lfo2.points, picture::EnvelopeGeometry(random).lfo2.points);
}

TEST(SoundCard, OneBarARowInItsSectionsBand) {
    const nl3::Values values = ValuesWith({{"Amp Attack", 127}, {"Amp Decay", 0}, {"Wheel Morph LFO1_Rate", 127},
                                           {"Wheel Morph LFO1_Amount", -128}, {"Wheel Morph LFO2_Rate", 0}});
    const picture::CardGeometry card = picture::SoundCardGeometry(values);
    EXPECT_EQ(card.bands.size(), nl3::kSections.size());
    // Each row has one bar, except those in Section::None.
    EXPECT_EQ(card.bars.size(), nl3::kParamCount - nl3::SectionRows(nl3::Section::None).size());
    for (const picture::CardRect& bar : card.bars) {
        EXPECT_GE(bar.x, 0);
        // The small excess over 1 allows for float rounding when position and size are added.
        EXPECT_LE(bar.x + bar.width, 1.0001F);
        EXPECT_GE(bar.y, 0);
        EXPECT_LE(bar.y + bar.height, 1.0001F);
    }
    // The bars follow the sections' rows in order: find a row's bar by its place.
    const auto barOf = [&](std::string_view name) {
        std::size_t k = 0;
        for (const nl3::SectionDef& def : nl3::kSections)
            for (const int row : nl3::SectionRows(def.section)) {
                if (row == RowNamed(name)) return card.bars[k];
                ++k;
            }
        return picture::CardRect{};
    };
    const float line = barOf("Amp Attack").height;  // a full bar is the line's height
    EXPECT_EQ(barOf("Amp Decay").height, 0);
    EXPECT_EQ(barOf("Amp Attack").rgb, picture::SectionColour(nl3::Section::AmpEnv));
    // Morph amounts from the line of 0: up for positive, down for negative.
    const picture::CardRect up = barOf("Wheel Morph LFO1_Rate");
    const picture::CardRect down = barOf("Wheel Morph LFO1_Amount");
    EXPECT_EQ(barOf("Wheel Morph LFO2_Rate").height, 0);
    // y grows downwards, so the lower edge of the positive bar and the upper edge of the negative
    // one meet at the line of 0.
    EXPECT_FLOAT_EQ(up.y + up.height, down.y);
    // A bar at 127 and one at -128 together fill one line, and that line is as high as Amp
    // Attack's in another section.
    EXPECT_NEAR(up.height + down.height, line, 1e-6);

    // Equal values give the same card; one changed row changes one bar.
    EXPECT_EQ(picture::SoundCardGeometry(values), card);
    nl3::Values changed = values;
    changed[static_cast<std::size_t>(RowNamed("Filter Resonance"))] += 1;
    const picture::CardGeometry other = picture::SoundCardGeometry(changed);
    std::size_t differ = 0;
    // Compared place by place, so a change that shifted or rescaled other bars would be counted
    // too.
    for (std::size_t i = 0; i < card.bars.size(); ++i) differ += card.bars[i] == other.bars[i] ? 0U : 1U;
    EXPECT_EQ(differ, 1U);
}

TEST(Features, RowsScaledToTheirRangeAndListRowsOneHot) {
    // Switches and rows that name their values are lists; amounts are not.
    EXPECT_TRUE(nl3::IsListRow(RowNamed("LFO1 Waveform")));
    EXPECT_TRUE(nl3::IsListRow(RowNamed("MOD Env Type")));
    EXPECT_TRUE(nl3::IsListRow(RowNamed("Mono")));
    EXPECT_FALSE(nl3::IsListRow(RowNamed("Amp Attack")));
    EXPECT_FALSE(nl3::IsListRow(RowNamed("Octave Shift")));
    EXPECT_FALSE(nl3::IsListRow(RowNamed("Wheel Morph OSC_Mix")));

    const nl3::Values values = ValuesWith({{"Amp Attack", 64}, {"LFO1 Waveform", 2}, {"Wheel Morph OSC_Mix", -128},
                                           {"Chord pos1", 48}, {"Octave Shift", 1}});
    // PackCode writes through a bare pointer and cannot check the room, so the buffer must have
    // CodeWidth() bytes. That width is rounded to a multiple of 16, so it can exceed the number of
    // columns.
    std::vector<std::uint8_t> code(picture::CodeWidth());
    picture::PackCode(values, code.data());
    EXPECT_EQ(picture::CodeWidth() % 16, 0U);
    const auto columns = picture::FeatureColumns();
    // Finds the byte of a column by its row and choice. Choice -1 means the one scaled column of
    // an ordinary row, 0 and up a single value of a list row. The result is an int, so the -1 for
    // a column not found cannot be taken for a byte.
    const auto byte = [&](std::string_view name, int choice = -1) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].row == RowNamed(name) && columns[c].choice == choice) return int{code[c]};
        ADD_FAILURE() << name << " has no column " << choice;
        return -1;
    };
    EXPECT_EQ(byte("Amp Attack"), 129);  // 255 × 64 / 127, rounded
    // -128 is the low end of the morph range, so it lands on 0 and not in the middle.
    EXPECT_EQ(byte("Wheel Morph OSC_Mix"), 0);
    EXPECT_EQ(byte("Chord pos1"), 255);
    EXPECT_EQ(byte("Octave Shift"), 64);  // 255 / 4, rounded
    // A list row gets one column for each value, 255 for the chosen one and 0 for the rest. Two
    // different choices are then equally far apart, whatever their numbers.
    for (int choice = 0; choice <= 5; ++choice) EXPECT_EQ(byte("LFO1 Waveform", choice), choice == 2 ? 255 : 0);
    // Unused and fixed rows are no column; padding is zero.
    for (const picture::FeatureColumn& c : columns)
        EXPECT_NE(nl3::kRows[static_cast<std::size_t>(c.row)].section, nl3::Section::None);
    // The bytes after the last column must be zero, so that they add nothing when two codes are
    // compared over their full width.
    for (std::size_t c = columns.size(); c < code.size(); ++c) EXPECT_EQ(code[c], 0);

    // Every scaled column is the row's share of its range to half a step.
    const nl3::Values other = Sound().Values();
    // Reuses the buffer from above, so each column has to be written again and not just those that
    // are set.
    picture::PackCode(other, code.data());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // List columns hold only 0 or 255 and have no share of a range to compare with.
        if (columns[c].choice >= 0) continue;
        const nl3::RowDef& r = nl3::kRows[static_cast<std::size_t>(columns[c].row)];
        const double share = static_cast<double>(other[static_cast<std::size_t>(columns[c].row)] - r.minValue) /
                             (r.maxValue - r.minValue);
        // Rounding to the nearest of 255 steps is off by at most half a step, about 0.002. The
        // 1e-9 covers the floating-point division.
        EXPECT_NEAR(code[c] / 255.0, share, 0.5 / 255 + 1e-9) << nl3::RowLabel(columns[c].row);
    }
}

TEST(Features, HashIsOfAllValues) {
    const nl3::Values a = Sound().Values();
    nl3::Values b = a;
    EXPECT_EQ(picture::HashValues(a), picture::HashValues(b));
    // Even a row that is no column of the code (an unused one) counts.
    b[static_cast<std::size_t>(RowNamed("Unused1"))] = 1;
    // The two sounds differ only in a row that has no column, so only the hash can tell them
    // apart. Init Patch must hold something other than 1 in that row for the change to count.
    EXPECT_NE(picture::HashValues(a), picture::HashValues(b));
}

}  // namespace
