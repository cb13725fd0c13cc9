// The figure of the category suggestions: how often the vote of the nearest
// categorized sounds names a sound's own category, each sound suggested from
// all the others (leave-one-out), on a set made here.
//
// The set: for each of ten categories a sketch of its sound as a musician
// would set it up from "Init Patch" (a bass: mono, an octave down, a fast
// attack and a dark filter with an envelope on it; a pad: slow attack, long
// release, unison, a slow LFO on the filter; ...), then 30 sounds drawn from
// each sketch by Vary at P % with the morph groups held at 0, as a musician
// keeps variations of a sound he likes. Their names say nothing (they are
// randomized sounds), so every suggestion is the neighbours' vote.
//
// Run: build/bench/picture/figure_categories

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Categories.h"
#include "Randomize.h"
#include "Sound.h"

namespace {

int RowOf(std::string_view label) {
    for (std::size_t i = 0; i < nl3::kRows.size(); ++i)
        if (label == nl3::kRows[i].name) return static_cast<int>(i);
    std::fprintf(stderr, "no row %s\n", std::string(label).c_str());
    std::exit(1);
}

struct Sketch {
    const char* category;
    std::vector<std::pair<const char*, int>> rows;
};

const std::vector<Sketch> kSketches{
    {"Bass",
     {{"Mono", 1},
      {"Octave Shift", 0},
      {"Amp Attack", 0},
      {"Amp Decay", 60},
      {"Amp Sustain", 90},
      {"Amp Release", 10},
      {"Filter Frequency1", 30},
      {"Filter Env Amount", 60},
      {"Filter Decay", 40},
      {"Filter Sustain", 20}}},
    {"Lead",
     {{"Mono", 1},
      {"Glide Mode", 2},
      {"Glide rate", 30},
      {"Amp Attack", 5},
      {"Amp Sustain", 115},
      {"Amp Release", 30},
      {"Filter Frequency1", 85},
      {"Filter Resonance", 40},
      {"Vibrato Amount", 40},
      {"Octave Shift", 3}}},
    {"Pad",
     {{"Amp Attack", 85},
      {"Amp Decay", 90},
      {"Amp Sustain", 110},
      {"Amp Release", 95},
      {"Unison", 1},
      {"Filter Frequency1", 60},
      {"LFO1 Destination", 3},
      {"LFO1 Amount", 30},
      {"LFO1 Rate", 15}}},
    {"Pluck",
     {{"Amp Attack", 0},
      {"Amp Decay", 45},
      {"Amp Sustain", 0},
      {"Amp Release", 35},
      {"Filter Env Amount", 90},
      {"Filter Decay", 40},
      {"Filter Sustain", 0},
      {"Filter Frequency1", 40}}},
    {"Keys",
     {{"Amp Attack", 0},
      {"Amp Decay", 80},
      {"Amp Sustain", 45},
      {"Amp Release", 40},
      {"Filter Frequency1", 70},
      {"Filter Env Amount", 30},
      {"Filter Decay", 70}}},
    {"Brass",
     {{"Amp Attack", 35},
      {"Amp Sustain", 105},
      {"Amp Release", 35},
      {"Filter Attack", 45},
      {"Filter Env Amount", 75},
      {"Filter Decay", 60},
      {"Filter Sustain", 60},
      {"Filter Frequency1", 45}}},
    {"Strings",
     {{"Amp Attack", 65},
      {"Amp Sustain", 115},
      {"Amp Release", 75},
      {"Unison", 1},
      {"Filter Frequency1", 75},
      {"Vibrato Amount", 25},
      {"LFO2 Destination", 0},
      {"LFO2 Amount", 10}}},
    {"FX",
     {{"LFO1 Destination", 0},
      {"LFO1 Amount", 100},
      {"LFO1 Rate", 60},
      {"Filter Resonance", 115},
      {"MOD Env Repeat", 1},
      {"MOD Env Amount", 100},
      {"Amp Release", 90}}},
    {"Arp",
     {{"Arpeggio Run", 1},
      {"Arpeggio Rate", 80},
      {"Amp Attack", 0},
      {"Amp Decay", 50},
      {"Amp Sustain", 20},
      {"Amp Release", 25},
      {"Filter Env Amount", 50}}},
    {"Percussion",
     {{"Amp Attack", 0},
      {"Amp Decay", 25},
      {"Amp Sustain", 0},
      {"Amp Release", 15},
      {"Filter Env Amount", 100},
      {"Filter Decay", 20},
      {"Filter Resonance", 70},
      {"Octave Shift", 1}}},
};

constexpr int kPerCategory = 30;

picture::CategoryEvaluation Evaluate(int percent) {
    std::vector<picture::CategorizedSound> sounds;
    Generator generator = Generator::Started(1700000000);
    const DrawSettings settings{{false, false, false, false}, {}, "24/05/17"};
    picture::SoundKey id = 0;
    for (const Sketch& sketch : kSketches) {
        Sound start;
        for (const auto& [label, value] : sketch.rows) start.SetValue(RowOf(label), value);
        for (int i = 0; i < kPerCategory; ++i) {
            const std::optional<Sound> varied = Vary(start, percent, settings, generator);
            if (!varied) std::exit(1);
            sounds.push_back({++id, varied->Name(), OriginKind::Randomized, varied->Values(), sketch.category});
        }
    }
    return picture::EvaluateSuggestions(sounds);
}

}  // namespace

int main() {
    std::printf("%zu categories, %d sounds each, leave-one-out, the %zu nearest vote\n", kSketches.size(), kPerCategory,
                picture::CategoryGuide::kVoters);
    for (const int percent : {10, 25, 40, 60}) {
        const picture::CategoryEvaluation e = Evaluate(percent);
        std::printf("Vary %2d %%: %zu of %zu right (%.1f %%)\n", percent, e.right, e.sounds, 100.0 * e.Accuracy());
    }
}
