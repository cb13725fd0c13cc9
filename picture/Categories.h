// A category for sounds the user has not given one: from the name of a sound
// that was named by a person (imported, received, opened from a file), else
// from the categories of the nearest sounds the user has categorized. A
// suggestion is computed whenever it is asked for and never kept: the user
// accepts it (SoundLibrary::SetCategory) or not.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Origin.h"
#include "PatchCodec.h"
#include "SoundSet.h"

namespace picture {

// The categories, in the order menus and counts list them.
inline constexpr std::array<std::string_view, 11> kCategories{"Bass",    "Lead", "Pad", "Pluck",      "Keys", "Brass",
                                                              "Strings", "FX",   "Arp", "Percussion", "Other"};

// The category as kCategories spells it, for a name in any case and with
// blanks around it; nothing for another word.
std::optional<std::string_view> CategoryNamed(std::string_view text);

// The category a sound's name says. The name is cut into words at anything
// that is not a letter or a digit and where a lower-case letter meets an
// upper-case one ("FatBass" is "Fat" "Bass"); the first word, from the
// left, that is one of a category's words decides, in any case:
//   Bass: bass bs bas sub          Lead: lead ld solo
//   Pad: pad pd atmo ambient choir  Pluck: pluck plk pizz harp gtr guitar
//   Keys: keys key kb piano pno organ org ep epiano clav rhodes wurli
//   Brass: brass brs horn horns trumpet tpt sax
//   Strings: strings string str strs violin cello orch
//   FX: fx sfx noise effect effects    Arp: arp arpeggio seq sequence
//   Percussion: perc drum drums kick snare hat hihat hh tom bd sd clap cymbal
// Nothing when no word is one of those (a "24/05/17-123 RND" never is).
std::optional<std::string_view> CategoryFromName(std::string_view name);

// Whether a sound's name was given by a person, so that it may say what the
// sound is: sounds imported, received from the synth or opened from a file.
bool NamedByAPerson(OriginKind origin);

struct CategorySuggestion {
    enum class Source { Name, Neighbours };
    std::string_view category;
    Source source = Source::Name;
};

// The sounds the user has categorized, to suggest categories for others.
class CategoryGuide {
public:
    // How many of the nearest categorized sounds vote.
    static constexpr std::size_t kVoters = 5;

    void Add(SoundKey id, const nl3::Values& values, std::string_view category);
    std::size_t Size() const { return m_sounds.Size(); }

    // The name's category for a sound named by a person, else the vote of
    // the kVoters nearest categorized sounds (the sound itself, by `id`,
    // left out): most votes win, a tie goes to the tied category of the
    // nearest voter. Nothing when neither says anything.
    std::optional<CategorySuggestion> Suggest(SoundKey id, std::string_view name, OriginKind origin,
                                              const nl3::Values& values) const;

private:
    SoundSet m_sounds;
    std::unordered_map<SoundKey, std::string_view> m_categories;
};

// A categorized sound, for the evaluation.
struct CategorizedSound {
    SoundKey id = 0;
    std::string name;
    OriginKind origin = OriginKind::Other;
    nl3::Values values{};
    std::string category;
};

// How well the suggestions match the user's own categories: each sound's
// suggestion made from all the others (leave-one-out cross-validation).
struct CategoryEvaluation {
    std::size_t sounds = 0;     // categorized sounds evaluated
    std::size_t suggested = 0;  // of them, those that got a suggestion
    std::size_t right = 0;      // suggestions equal to the user's category
    std::size_t byName = 0;     // suggestions from the name
    std::size_t byNameRight = 0;
    double Accuracy() const { return sounds == 0 ? 0.0 : static_cast<double>(right) / static_cast<double>(sounds); }
};
CategoryEvaluation EvaluateSuggestions(const std::vector<CategorizedSound>& sounds);

}  // namespace picture
