#include "Envelopes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace picture {

namespace {

// Rows are found by their labels, so the picture follows them if the table
// moves.
constexpr int Row(std::string_view name) {
    for (std::size_t i = 0; i < nl3::kRows.size(); ++i)
        if (name == nl3::kRows[i].name) return static_cast<int>(i);
    return -1;
}

struct EnvRows {
    int attack, decay, sustain, release, expAttack, amount, invert;
};
struct ModRows {
    int attack, decay, amount, invert, expAttack, releaseMode, repeat;
};
struct LfoRows {
    int rate, amount, divisor, waveform, mode, invert, clockSync;
};

constexpr EnvRows kAmp{Row("Amp Attack"), Row("Amp Decay"), Row("Amp Sustain"), Row("Amp Release"),
                       Row("Amp exp. Attack"), -1, -1};
constexpr EnvRows kFilter{Row("Filter Attack"),    Row("Filter Decay"),      Row("Filter Sustain"),
                          Row("Filter Release"),   Row("Filter exp. Attack"), Row("Filter Env Amount"),
                          Row("Filter Env. Invert")};
constexpr ModRows kMod{Row("MOD Env Attack"), Row("MOD Env Decay"),         Row("MOD Env Amount"), Row("MOD Env Invert"),
                       Row("MOD exp. Attack"), Row("MOD Env Decay/Release"), Row("MOD Env Repeat")};
constexpr LfoRows kLfo1{Row("LFO1 Rate"), Row("LFO1 Amount"), Row("LFO1 Divisor"),  Row("LFO1 Waveform"),
                        Row("LFO1"),      Row("LFO1 Invert"), Row("LFO1 ClockSync")};
constexpr LfoRows kLfo2{Row("LFO2 Rate"), Row("LFO2 Amount"), Row("LFO2 Divisor"),  Row("LFO2 Waveform"),
                        Row("LFO2"),      Row("LFO2 Invert"), Row("LFO2 ClockSync")};

constexpr bool AllFound(std::initializer_list<int> rows) {
    for (const int r : rows)
        if (r < 0) return false;
    return true;
}
static_assert(AllFound({kAmp.attack, kAmp.decay, kAmp.sustain, kAmp.release, kAmp.expAttack, kFilter.attack,
                        kFilter.decay, kFilter.sustain, kFilter.release, kFilter.expAttack, kFilter.amount,
                        kFilter.invert, kMod.attack, kMod.decay, kMod.amount, kMod.invert, kMod.expAttack,
                        kMod.releaseMode, kMod.repeat, kLfo1.rate, kLfo1.amount, kLfo1.divisor, kLfo1.waveform,
                        kLfo1.mode, kLfo1.invert, kLfo1.clockSync, kLfo2.rate, kLfo2.amount, kLfo2.divisor,
                        kLfo2.waveform, kLfo2.mode, kLfo2.invert, kLfo2.clockSync}),
              "every row the envelope picture reads is in the table");

// Curved stages are drawn with this many segments.
constexpr int kSegments = 12;
// How far an exponential stage falls over its width: to e^-5, under 1 %.
constexpr float kFall = 5.0F;

// A row's value within 0..max; the slider cannot go further.
int Value(const nl3::Values& values, int row, int max = 127) {
    return std::clamp(static_cast<int>(values[static_cast<std::size_t>(row)]), 0, max);
}
bool On(const nl3::Values& values, int row) { return values[static_cast<std::size_t>(row)] != 0; }

float Width(int value) { return static_cast<float>(value + 1) / 128.0F; }

// From `from` to `to` over `width` slots: a straight line, or with `slowStart`
// a curve that rises slowly and then fast (the synth's exponential attack).
void Attack(std::vector<CurvePoint>& points, float x, float width, float from, float to, bool slowStart) {
    if (!slowStart) {
        points.push_back({x + width, to});
        return;
    }
    for (int k = 1; k <= kSegments; ++k) {
        const float u = static_cast<float>(k) / kSegments;
        const float share = (std::exp(4.0F * u) - 1.0F) / (std::exp(4.0F) - 1.0F);
        points.push_back({x + width * u, from + (to - from) * share});
    }
}

// From `from` towards `to` over `width` slots, fast at first (a decay or a
// release); the last point is exactly `to`.
void Fall(std::vector<CurvePoint>& points, float x, float width, float from, float to) {
    for (int k = 1; k <= kSegments; ++k) {
        const float u = static_cast<float>(k) / kSegments;
        const float level = k == kSegments ? to : to + (from - to) * std::exp(-kFall * u);
        points.push_back({x + width * u, level});
    }
}

void Scale(EnvelopeCurve& curve, float by) {
    for (CurvePoint& p : curve.points) p.level *= by;
}

EnvelopeCurve Adsr(const nl3::Values& values, const EnvRows& rows) {
    EnvelopeCurve curve;
    const float attack = Width(Value(values, rows.attack));
    const float decay = Width(Value(values, rows.decay));
    const float sustain = static_cast<float>(Value(values, rows.sustain)) / 127.0F;
    const float release = Width(Value(values, rows.release));
    curve.points.push_back({0, 0});
    Attack(curve.points, 0, attack, 0, 1, On(values, rows.expAttack));
    Fall(curve.points, attack, decay, 1, sustain);
    curve.keyUp = attack + decay + kHoldSlots;
    curve.points.push_back({curve.keyUp, sustain});
    Fall(curve.points, curve.keyUp, release, sustain, 0);
    if (rows.amount >= 0) Scale(curve, static_cast<float>(Value(values, rows.amount)) / 127.0F);
    if (rows.invert >= 0 && On(values, rows.invert)) Scale(curve, -1);
    return curve;
}

// The mod envelope has an attack and one more time: a decay while the key is
// held, or (release mode) a release after it is let go. Repeat runs the
// attack and decay again and again while the key is held.
EnvelopeCurve ModEnvelope(const nl3::Values& values) {
    EnvelopeCurve curve;
    const float attack = Width(Value(values, kMod.attack));
    const float fall = Width(Value(values, kMod.decay));
    const bool slowStart = On(values, kMod.expAttack);
    curve.points.push_back({0, 0});
    if (On(values, kMod.releaseMode)) {
        Attack(curve.points, 0, attack, 0, 1, slowStart);
        curve.keyUp = attack + kHoldSlots;
        curve.points.push_back({curve.keyUp, 1});
        Fall(curve.points, curve.keyUp, fall, 1, 0);
    } else {
        // Repeats fill the time the longest attack and decay would take, so
        // a fast repeat shows as many cycles.
        const bool repeat = On(values, kMod.repeat);
        constexpr int kMostCycles = 32;
        float x = 0;
        int cycles = 0;
        do {
            Attack(curve.points, x, attack, 0, 1, slowStart);
            Fall(curve.points, x + attack, fall, 1, 0);
            x += attack + fall;
            ++cycles;
        } while (repeat && x + attack + fall <= 2.0F && cycles < kMostCycles);
        curve.keyUp = x + kHoldSlots;
        curve.points.push_back({curve.keyUp, 0});
    }
    Scale(curve, static_cast<float>(Value(values, kMod.amount)) / 127.0F);
    if (On(values, kMod.invert)) Scale(curve, -1);
    return curve;
}

// The same numbers for every picture: random LFO shapes look alike for equal
// values, and pictures of two sounds differ only where their rows do.
class Steps {
public:
    float Next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(m_state >> 40) / static_cast<float>(1ULL << 23) - 1.0F;
    }
    bool Coin() { return Next() > 0; }

private:
    std::uint64_t m_state = 0x853C49E6748FEA9BULL;
};

// One cycle of `shape` from t to t + 1, in phase units.
void Cycle(std::vector<CurvePoint>& points, LfoShape shape, float t, Steps& steps, float& held) {
    switch (shape) {
        case LfoShape::Triangle:
            points.insert(points.end(), {{t, 0}, {t + 0.25F, 1}, {t + 0.75F, -1}, {t + 1, 0}});
            break;
        case LfoShape::Saw:
            points.insert(points.end(), {{t, 1}, {t + 1, -1}});
            break;
        case LfoShape::Square:
            points.insert(points.end(), {{t, 1}, {t + 0.5F, 1}, {t + 0.5F, -1}, {t + 1, -1}});
            break;
        case LfoShape::Random: {
            const float level = steps.Next();
            points.insert(points.end(), {{t, level}, {t + 1, level}});
            break;
        }
        case LfoShape::SmoothRandom: {
            const float to = steps.Next();
            for (int k = 0; k <= 8; ++k) {
                const float u = static_cast<float>(k) / 8.0F;
                const float share = (1.0F - std::cos(u * 3.14159265F)) / 2.0F;
                points.push_back({t + u, held + (to - held) * share});
            }
            held = to;
            break;
        }
        case LfoShape::RhythmRandom:
            // Four steps a cycle, each a new level or the last one again.
            for (int k = 0; k < 4; ++k) {
                if (steps.Coin()) held = steps.Next();
                const float at = t + static_cast<float>(k) / 4.0F;
                points.insert(points.end(), {{at, held}, {at + 0.25F, held}});
            }
            break;
    }
}

LfoCurve Lfo(const nl3::Values& values, const LfoRows& rows) {
    LfoCurve lfo;
    lfo.shape = static_cast<LfoShape>(Value(values, rows.waveform, 5));
    lfo.clockSync = On(values, rows.clockSync);
    lfo.rate = Value(values, lfo.clockSync ? rows.divisor : rows.rate);
    lfo.hertz = lfo.clockSync ? 0 : LfoHertz(lfo.rate);
    lfo.oneShot = Value(values, rows.mode, 2) == 1;
    lfo.cycles = 1.0F + 3.0F * static_cast<float>(lfo.rate) / 127.0F;

    std::vector<CurvePoint> phase;  // x in cycles
    Steps steps;
    float held = 0;
    const int whole = lfo.oneShot ? 1 : static_cast<int>(std::ceil(lfo.cycles));
    for (int c = 0; c < whole; ++c) Cycle(phase, lfo.shape, static_cast<float>(c), steps, held);
    if (lfo.oneShot) phase.push_back({lfo.cycles, phase.back().level});
    // Cut at the picture's edge, with the level there.
    for (std::size_t i = 0; i < phase.size(); ++i) {
        if (phase[i].x <= lfo.cycles) {
            lfo.points.push_back(phase[i]);
            continue;
        }
        const CurvePoint& a = phase[i - 1];
        const float u = (lfo.cycles - a.x) / (phase[i].x - a.x);
        lfo.points.push_back({lfo.cycles, a.level + (phase[i].level - a.level) * u});
        break;
    }
    const float amount = static_cast<float>(Value(values, rows.amount)) / 127.0F * (On(values, rows.invert) ? -1 : 1);
    for (CurvePoint& p : lfo.points) {
        p.x /= lfo.cycles;
        p.level *= amount;
    }
    return lfo;
}

}  // namespace

double StageSeconds(Stage stage, int value) {
    const double u = std::clamp(value, 0, 127) / 127.0;
    return stage == Stage::Attack ? 0.0005 * std::pow(90000.0, u) : 0.003 * std::pow(15000.0, u);
}

double LfoHertz(int value) { return 0.0625 * std::pow(2.0, 13.0 * std::clamp(value, 0, 127) / 127.0); }

EnvelopePicture EnvelopeGeometry(const nl3::Values& values) {
    return {Adsr(values, kAmp), Adsr(values, kFilter), ModEnvelope(values), Lfo(values, kLfo1), Lfo(values, kLfo2)};
}

}  // namespace picture
