// The shapes of a sound's envelopes and LFOs, as point lists to draw.
//
// Time scale: a stage (attack, decay, release) takes (value + 1) / 128 of a
// stage slot, so equal slider steps give equal widths. The synth's times grow
// exponentially along the slider, so the picture's time axis is logarithmic
// in seconds: StageSeconds gives the seconds this picture assumes, about
// 0.5 ms to 45 s for an attack and 3 ms to 45 s for a decay or a release.
// The key is held for half a slot after attack and decay (kHoldSlots), so
// every envelope of every sound fits kEnvelopeSlots and pictures of two
// sounds compare at a glance.
//
// Levels run from 0 to 1 for the amp envelope; the filter and mod envelopes
// are scaled by their amounts (0..1) and negative when inverted.
#pragma once

#include <vector>

#include "PatchCodec.h"

namespace picture {

struct CurvePoint {
    float x = 0;  // stage slots from the key press (envelopes), cycles' share of the picture (LFOs: 0..1)
    float level = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

inline constexpr float kHoldSlots = 0.5F;
inline constexpr float kEnvelopeSlots = 3 + kHoldSlots;

enum class Stage { Attack, DecayOrRelease };
// The seconds this picture assumes for a stage's row value (0..127).
double StageSeconds(Stage stage, int value);

struct EnvelopeCurve {
    std::vector<CurvePoint> points;  // from the key press to the end of the release
    float keyUp = 0;                 // where the key is let go, in slots
};

enum class LfoShape { Triangle, Saw, Square, Random, SmoothRandom, RhythmRandom };

struct LfoCurve {
    std::vector<CurvePoint> points;  // x from 0 to 1 across the picture, level -1..1 times the amount
    LfoShape shape = LfoShape::Triangle;
    float cycles = 1;            // how many cycles the picture shows: more for a faster LFO
    bool clockSync = false;      // the rate is the divisor of the MIDI clock
    int rate = 0;                // the rate row's value, or the divisor's when synced
    double hertz = 0;            // the rate this picture assumes, when not synced
    bool oneShot = false;        // "Env" mode: one cycle, then still
};

struct EnvelopePicture {
    EnvelopeCurve amp, filter, mod;
    LfoCurve lfo1, lfo2;
};

// The assumed LFO rate in hertz for a rate row's value (0..127): about
// 0.06 Hz to 500 Hz, exponential along the slider.
double LfoHertz(int value);

EnvelopePicture EnvelopeGeometry(const nl3::Values& values);

}  // namespace picture
