/*
 * Derives a set of features from a sound's values by fixed rules, and translates between features
 * and their names. Rows are looked up by label at compile time, so a renamed or repeated label
 * stops the build instead of shifting a rule onto another row. ReadFeatures tests the values at
 * those rows and sets one bit per rule that holds. The name functions walk kFeatures, whose order
 * is checked here against the enum.
 */
#include "SoundFeatures.h"

#include <string_view>

namespace nl3 {

namespace {

// The row with this label, found while compiling: -1 when no row or more
// than one carries it (labels repeat in the table), so a feature can never
// read a row that merely shares its label.
constexpr int UniqueRow(std::string_view label) {
    int found = -1;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (label != kRows[i].name) continue;
        // A second match ends the search at once, so the caller can't tell a repeated label from a
        // missing one; both fail the assertion below.
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

constexpr int kMono = UniqueRow("Mono");
constexpr int kLegato = UniqueRow("Legato");
constexpr int kGlideMode = UniqueRow("Glide Mode");
constexpr int kUnison = UniqueRow("Unison");
constexpr int kArpRun = UniqueRow("Arpeggio Run");
constexpr int kChordMem = UniqueRow("Chord Mem");
constexpr int kAmpAttack = UniqueRow("Amp Attack");
constexpr int kAmpDecay = UniqueRow("Amp Decay");
constexpr int kAmpSustain = UniqueRow("Amp Sustain");
constexpr int kAmpRelease = UniqueRow("Amp Release");
constexpr int kFilterEnvAmount = UniqueRow("Filter Env Amount");
constexpr int kResonance = UniqueRow("Filter Resonance");
constexpr int kLfo1Amount = UniqueRow("LFO1 Amount");
constexpr int kLfo1Destination = UniqueRow("LFO1 Destination");
constexpr int kLfo2Amount = UniqueRow("LFO2 Amount");
constexpr int kLfo2Destination = UniqueRow("LFO2 Destination");

// At indexes without a bounds check, and -1 cast to an unsigned index would land far outside the
// array. A new row constant belongs in this list too.
static_assert(kMono >= 0 && kLegato >= 0 && kGlideMode >= 0 && kUnison >= 0 && kArpRun >= 0 && kChordMem >= 0 &&
                  kAmpAttack >= 0 && kAmpDecay >= 0 && kAmpSustain >= 0 && kAmpRelease >= 0 && kFilterEnvAmount >= 0 &&
                  kResonance >= 0 && kLfo1Amount >= 0 && kLfo1Destination >= 0 && kLfo2Amount >= 0 &&
                  kLfo2Destination >= 0,
              "every row a feature reads carries its label once");

// FeatureName uses the feature's number as an index into kFeatures, so an entry out of place would
// give a feature another one's name.
constexpr bool FeatureTableInOrder() {
    for (std::size_t i = 0; i < kFeatures.size(); ++i)
        if (static_cast<std::size_t>(kFeatures[i].feature) != i) return false;
    return true;
}
static_assert(FeatureTableInOrder(), "kFeatures lists each feature at its number");

// Both LFOs' destinations read "(0,1,2)=Osc, (3,4,5)=Filter, ...".
constexpr int kLastOscDestination = 2;
// Filter destinations start right after the last oscillator one, so the ranges tested are 0..2 and
// 3..5; a higher destination counts for neither feature.
constexpr int kLastFilterDestination = 5;

std::int32_t At(const Values& values, int row) {
    return values[static_cast<std::size_t>(row)];
}

// Both ends of the destination range are included. Destination and amount must belong to the same
// LFO, since a large amount says nothing about where it goes.
bool LfoOn(const Values& values, int destination, int amount, int first, int last, int from) {
    const std::int32_t d = At(values, destination);
    return d >= first && d <= last && At(values, amount) >= from;
}

// Folds ASCII letters only, independent of the locale. The table's names are lower case already,
// so just the typed name passes through here.
constexpr char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

FeatureSet ReadFeatures(const Values& values) {
    FeatureSet set;
    const auto add = [&](Feature f, bool holds) {
        if (holds) set.Add(f);
    };
    add(Feature::Mono, At(values, kMono) == 1);
    add(Feature::Legato, At(values, kLegato) == 1);
    // Any mode other than 0 counts as glide, whereas the switches around it must equal 1.
    add(Feature::Glide, At(values, kGlideMode) != 0);
    add(Feature::Unison, At(values, kUnison) == 1);
    add(Feature::Arp, At(values, kArpRun) == 1);
    add(Feature::Chord, At(values, kChordMem) == 1);

    const std::int32_t attack = At(values, kAmpAttack);
    const std::int32_t sustain = At(values, kAmpSustain);
    add(Feature::SoftAttack, attack >= kSoftAttackFrom);
    add(Feature::LongRelease, At(values, kAmpRelease) >= kLongReleaseFrom);
    // Sharing the attack threshold keeps this apart from SoftAttack: with sustain 0 and decay 40,
    // attack 59 is percussive and attack 60 is soft. Sustain 9 to 63 gives neither Percussive nor
    // Sustained.
    add(Feature::Percussive,
        sustain <= kNoSustainUpTo && At(values, kAmpDecay) <= kShortDecayUpTo && attack < kSoftAttackFrom);
    add(Feature::Sustained, sustain >= kSustainedFrom);
    // One source is enough. LFO1 at destination 4 with amount 32 sets this feature; at destination
    // 2 the same amount sets PitchLfo instead. With two LFOs a sound can have both.
    add(Feature::MovingFilter, At(values, kFilterEnvAmount) >= kMovingFilterFrom ||
                                   LfoOn(values, kLfo1Destination, kLfo1Amount, kLastOscDestination + 1,
                                         kLastFilterDestination, kMovingFilterFrom) ||
                                   LfoOn(values, kLfo2Destination, kLfo2Amount, kLastOscDestination + 1,
                                         kLastFilterDestination, kMovingFilterFrom));
    add(Feature::PitchLfo, LfoOn(values, kLfo1Destination, kLfo1Amount, 0, kLastOscDestination, kPitchLfoFrom) ||
                               LfoOn(values, kLfo2Destination, kLfo2Amount, 0, kLastOscDestination, kPitchLfoFrom));
    add(Feature::Resonant, At(values, kResonance) >= kResonantFrom);
    return set;
}

std::vector<std::string> FeatureNames(FeatureSet set) {
    std::vector<std::string> names;
    for (const FeatureDef& def : kFeatures)
        if (set.Has(def.feature)) names.emplace_back(def.name);
    return names;
}

std::optional<Feature> FeatureByName(std::string_view name) {
    for (const FeatureDef& def : kFeatures) {
        // Equal lengths keep the indexing below inside both strings and rule out prefixes.
        // "Soft-Attack" is found, "soft attack" is not, because the hyphen must match.
        if (def.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = def.name[i] == Lower(name[i]);
        if (same) return def.feature;
    }
    return std::nullopt;
}

}  // namespace nl3
