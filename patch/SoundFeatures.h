// What a musician filters sounds by, read from the values alone: the voice
// switches as they are set ("mono": the "Mono" row is on; "glide": "Glide
// Mode" is not Off), and the character of the envelopes, the filter and the
// LFOs by thresholds on their rows. Features are never kept apart from the
// values, so they cannot disagree with them.
//
// The thresholds are row values; the seconds beside them are what the
// envelope picture assumes for those values (picture/Envelopes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PatchCodec.h"

namespace nl3 {

enum class Feature : std::uint8_t {
    Mono,
    Legato,
    Glide,
    Unison,
    Arp,
    Chord,
    SoftAttack,
    LongRelease,
    Percussive,
    Sustained,
    MovingFilter,
    PitchLfo,
    Resonant,
};

struct FeatureDef {
    Feature feature;
    std::string_view name;  // as lists, filters and the command line show it: lower case, no blanks
};

// "Amp Attack" at or above this: a soft attack (0.11 s and longer).
inline constexpr int kSoftAttackFrom = 60;
// "Amp Release" at or above this: a long release (1.0 s and longer).
inline constexpr int kLongReleaseFrom = 77;
// Percussive: "Amp Sustain" at or below kNoSustainUpTo (silent, or nearly),
// "Amp Decay" at or below kShortDecayUpTo (0.38 s or shorter), and no soft
// attack: the sound is a strike that dies away while the key is held.
inline constexpr int kNoSustainUpTo = 8;
inline constexpr int kShortDecayUpTo = 64;
// "Amp Sustain" at or above this: the sound holds at half its level or more
// while the key is down.
inline constexpr int kSustainedFrom = 64;
// A moving filter: "Filter Env Amount" at or above this, or an LFO on a
// filter destination with at least this amount.
inline constexpr int kMovingFilterFrom = 32;
// A strong LFO on pitch: an LFO on an oscillator destination with at least
// this amount.
inline constexpr int kPitchLfoFrom = 32;
// "Filter Resonance" at or above this: a resonant, whistling filter.
inline constexpr int kResonantFrom = 96;

// Raised with every change of the rules below, so that a library rewrites
// the features it keeps for its filter.
inline constexpr int kFeatureRulesVersion = 1;

inline constexpr std::array<FeatureDef, 13> kFeatures{{
    {Feature::Mono, "mono"},
    {Feature::Legato, "legato"},
    {Feature::Glide, "glide"},
    {Feature::Unison, "unison"},
    {Feature::Arp, "arp"},
    {Feature::Chord, "chord"},
    {Feature::SoftAttack, "soft-attack"},
    {Feature::LongRelease, "long-release"},
    {Feature::Percussive, "percussive"},
    {Feature::Sustained, "sustained"},
    {Feature::MovingFilter, "moving-filter"},
    {Feature::PitchLfo, "pitch-lfo"},
    {Feature::Resonant, "resonant"},
}};

// One bit per feature, at the feature's number.
class FeatureSet {
public:
    constexpr FeatureSet() = default;
    constexpr explicit FeatureSet(std::uint32_t bits) : m_bits(bits) {}
    constexpr bool Has(Feature f) const { return (m_bits >> static_cast<unsigned>(f) & 1U) != 0; }
    constexpr void Add(Feature f) { m_bits |= 1U << static_cast<unsigned>(f); }
    constexpr std::uint32_t Bits() const { return m_bits; }
    friend constexpr bool operator==(FeatureSet, FeatureSet) = default;

private:
    std::uint32_t m_bits = 0;
};

FeatureSet ReadFeatures(const Values& values);

constexpr std::string_view FeatureName(Feature f) {
    return kFeatures[static_cast<std::size_t>(f)].name;
}
// The names of the features in the set, in kFeatures' order.
std::vector<std::string> FeatureNames(FeatureSet set);
// The feature a name stands for, in any case; nothing for another word.
std::optional<Feature> FeatureByName(std::string_view name);

}  // namespace nl3
