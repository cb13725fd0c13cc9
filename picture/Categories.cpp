/*
 * Suggests a category for a sound, from the words of its name or from the categories of the sounds
 * nearest to it. CategoryGuide is first filled through Add; Suggest then tries the name, if the
 * origin allows it, and otherwise lets the nearest stored sounds vote. Returned categories are
 * views of the fixed set's or the rule table's own text, so they do not depend on the caller's
 * strings. EvaluateSuggestions measures how often the suggestions match categories already given.
 */
#include "Categories.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "Features.h"

namespace picture {

namespace {

struct NameRule {
    std::string_view word;
    std::string_view category;
};

// The words of CategoryFromName, lower case.
constexpr NameRule kNameRules[] = {
    {"bass", "Bass"},        {"bs", "Bass"},          {"bas", "Bass"},
    {"sub", "Bass"},         {"lead", "Lead"},        {"ld", "Lead"},
    {"solo", "Lead"},        {"pad", "Pad"},          {"pd", "Pad"},
    {"atmo", "Pad"},         {"ambient", "Pad"},      {"choir", "Pad"},
    {"pluck", "Pluck"},      {"plk", "Pluck"},        {"pizz", "Pluck"},
    {"harp", "Pluck"},       {"gtr", "Pluck"},        {"guitar", "Pluck"},
    {"keys", "Keys"},        {"key", "Keys"},         {"kb", "Keys"},
    {"piano", "Keys"},       {"pno", "Keys"},         {"organ", "Keys"},
    {"org", "Keys"},         {"ep", "Keys"},          {"epiano", "Keys"},
    {"clav", "Keys"},        {"rhodes", "Keys"},      {"wurli", "Keys"},
    {"brass", "Brass"},      {"brs", "Brass"},        {"horn", "Brass"},
    {"horns", "Brass"},      {"trumpet", "Brass"},    {"tpt", "Brass"},
    {"sax", "Brass"},        {"strings", "Strings"},  {"string", "Strings"},
    {"str", "Strings"},      {"strs", "Strings"},     {"violin", "Strings"},
    {"cello", "Strings"},    {"orch", "Strings"},     {"fx", "FX"},
    {"sfx", "FX"},           {"noise", "FX"},         {"effect", "FX"},
    {"effects", "FX"},       {"arp", "Arp"},          {"arpeggio", "Arp"},
    {"seq", "Arp"},          {"sequence", "Arp"},     {"perc", "Percussion"},
    {"drum", "Percussion"},  {"drums", "Percussion"}, {"kick", "Percussion"},
    {"snare", "Percussion"}, {"hat", "Percussion"},   {"hihat", "Percussion"},
    {"hh", "Percussion"},    {"tom", "Percussion"},   {"bd", "Percussion"},
    {"sd", "Percussion"},    {"clap", "Percussion"},  {"cymbal", "Percussion"},
};

// Runs at compile time: a misspelt category in the table stops the build, where it would otherwise
// give suggestions that CategoryNamed does not know.
constexpr bool RulesNameCategories() {
    for (const NameRule& rule : kNameRules)
        if (std::find(kCategories.begin(), kCategories.end(), rule.category) == kCategories.end()) return false;
    return true;
}
static_assert(RulesNameCategories(), "every name rule leads to a category of the set");

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsWordChar(char c) {
    return IsLower(c) || IsUpper(c) || (c >= '0' && c <= '9');
}
char Lower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = Lower(c);
    return lower;
}

}  // namespace

std::optional<std::string_view> CategoryNamed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Both sides are folded to lower case, so ' pAD ' finds Pad, and the set's own spelling is
    // returned.
    const std::string lower = LowerCase(text);
    for (const std::string_view category : kCategories)
        if (LowerCase(category) == lower) return category;
    return std::nullopt;
}

std::optional<std::string_view> CategoryFromName(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size()) {
        if (!IsWordChar(name[i])) {
            ++i;
            continue;
        }
        // A word also ends where a capital follows a small letter: 'DeepBass' gives 'deep' and
        // 'bass'. 'BASS' stays whole, since its capitals follow capitals.
        std::size_t end = i + 1;
        while (end < name.size() && IsWordChar(name[end]) && !(IsLower(name[end - 1]) && IsUpper(name[end]))) ++end;
        const std::string word = LowerCase(name.substr(i, end - i));
        // The whole word must match, so 'Bassoon' does not count as 'bass'. The first word with a
        // rule decides: 'Pad Bass' gives Pad.
        for (const NameRule& rule : kNameRules)
            if (rule.word == word) return rule.category;
        i = end;
    }
    return std::nullopt;
}

bool NamedByAPerson(OriginKind origin) {
    return origin == OriginKind::Imported || origin == OriginKind::Received || origin == OriginKind::File;
}

void CategoryGuide::Add(SoundKey id, const nl3::Values& values, std::string_view category) {
    const std::optional<std::string_view> named = CategoryNamed(category);
    // A sound without a known category is left out of both containers. Suggest relies on this: it
    // looks up m_categories with at(), which throws for an id that m_sounds has and the map lacks.
    if (!named) return;
    m_sounds.Add(id, values, OriginKind::Other, false);
    m_categories[id] = *named;
}

std::optional<CategorySuggestion> CategoryGuide::Suggest(SoundKey id, std::string_view name, OriginKind origin,
                                                         const nl3::Values& values) const {
    // Names of other origins are not consulted, and a name without a known word falls through to
    // the vote.
    if (NamedByAPerson(origin))
        if (const auto category = CategoryFromName(name))
            return CategorySuggestion{*category, CategorySuggestion::Source::Name};
    if (m_sounds.Size() == 0) return std::nullopt;

    std::vector<std::uint8_t> code(m_sounds.Width());
    PackCode(values, code.data());
    // (squared distance, id) of every other categorized sound; the nearest
    // kVoters, nearest first (equal distances by id, as Nearest orders them).
    std::vector<std::pair<std::uint32_t, SoundKey>> near;
    near.reserve(m_sounds.Size());
    // The sound itself must not vote: it would count as its own neighbour and bring its own
    // category into the answer. EvaluateSuggestions depends on this, as it adds all sounds before
    // asking about each.
    for (std::size_t i = 0; i < m_sounds.Size(); ++i)
        if (m_sounds.Id(i) != id)
            near.emplace_back(SquaredDistance(code.data(), m_sounds.Code(i), m_sounds.Width()), m_sounds.Id(i));
    if (near.empty()) return std::nullopt;
    const std::size_t voters = std::min(kVoters, near.size());
    // Just the voters are put in order; the rest stays unsorted. Pairs compare by distance, then
    // by id, so equal distances still give a fixed order.
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(voters), near.end());

    std::map<std::string_view, std::size_t> votes;
    for (std::size_t v = 0; v < voters; ++v) ++votes[m_categories.at(near[v].second)];
    std::size_t most = 0;
    for (const auto& [category, count] : votes) most = std::max(most, count);
    // Going from the nearest outwards settles a tie: with the votes Pad, Bass, Bass, Pad, Lead
    // both Pad and Bass have two, and Pad wins because its voter comes first.
    for (std::size_t v = 0; v < voters; ++v) {
        const std::string_view category = m_categories.at(near[v].second);
        if (votes[category] == most) return CategorySuggestion{category, CategorySuggestion::Source::Neighbours};
    }
    return std::nullopt;
}

CategoryEvaluation EvaluateSuggestions(const std::vector<CategorizedSound>& sounds) {
    CategoryGuide guide;
    for (const CategorizedSound& s : sounds) guide.Add(s.id, s.values, s.category);
    CategoryEvaluation e;
    for (const CategorizedSound& s : sounds) {
        const std::optional<std::string_view> truth = CategoryNamed(s.category);
        if (!truth) continue;
        ++e.sounds;
        const std::optional<CategorySuggestion> suggestion = guide.Suggest(s.id, s.name, s.origin, s.values);
        if (!suggestion) continue;
        ++e.suggested;
        const bool right = suggestion->category == *truth;
        e.right += right ? 1 : 0;
        // What the vote did is the difference: with 10 suggested and 4 by name, 6 came from
        // neighbours.
        if (suggestion->source == CategorySuggestion::Source::Name) {
            ++e.byName;
            e.byNameRight += right ? 1 : 0;
        }
    }
    return e;
}

}  // namespace picture
