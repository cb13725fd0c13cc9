/*
 * Builds the record of where a sound came from, turns its parts into stored text and back, and
 * words it for people. The factory methods set the kind and the fields that kind uses, leaving the
 * rest empty. EvolvedFactsOf and LearnedFactsOf go the other way: they check an origin's optional
 * 64-bit fields and give the facts for making the sound again, or nothing. DescribeOrigin leaves
 * out what is not known and its line is not parsed back here, while the id list, morph and kind
 * texts each have a reader.
 */
#include "Origin.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "Locks.h"

namespace {

// Read in both directions by OriginKindName and OriginKindFromName. These words are stored, so
// changing one makes rows already written unreadable as that kind. A new kind needs a row here and
// a larger array size; a size larger than the number of rows would leave null names for
// OriginKindFromName to compare with.
constexpr std::array<std::pair<OriginKind, const char*>, 9> kKindNames{{
    {OriginKind::Randomized, "randomized"},
    {OriginKind::Received, "received"},
    {OriginKind::File, "file"},
    {OriginKind::Edited, "edited"},
    {OriginKind::Imported, "imported"},
    {OriginKind::Evolved, "evolved"},
    {OriginKind::Morphed, "morphed"},
    {OriginKind::Learned, "learned"},
    {OriginKind::Other, "other"},
}};

}  // namespace

Origin Origin::Randomized(std::int64_t seed, std::int64_t draw, MorphSwitches morph, std::string dateText) {
    Origin o;
    o.kind = OriginKind::Randomized;
    o.seed = seed;
    o.draw = draw;
    o.morph = morph;
    o.dateText = std::move(dateText);
    return o;
}

// Relies on Received being the default kind of an Origin; with another default this would have to
// set it.
Origin Origin::Received() {
    return Origin{};
}

Origin Origin::OpenedFrom(std::string path) {
    Origin o;
    o.kind = OriginKind::File;
    o.path = std::move(path);
    return o;
}

Origin Origin::Edited() {
    Origin o;
    o.kind = OriginKind::Edited;
    return o;
}

Origin Origin::ImportedFrom(std::string path) {
    Origin o;
    o.kind = OriginKind::Imported;
    o.path = std::move(path);
    return o;
}

Origin Origin::Morphed(std::int64_t a, std::int64_t b, int position) {
    Origin o;
    o.kind = OriginKind::Morphed;
    // The order matters: DescribeOrigin counts the position from the first parent towards the
    // second.
    o.parents = {a, b};
    o.amount = position;
    return o;
}

Origin Origin::Evolved(const EvolvedFacts& facts) {
    Origin o;
    o.kind = OriginKind::Evolved;
    o.generation = facts.generation;
    o.parents = facts.parentIds;
    o.seed = facts.seed;
    o.draw = facts.draw;
    o.amount = facts.settings.amount;
    // Locks are kept as text, which LocksOf parses again when the facts are wanted back.
    o.locks = nl3::FormatLockList(facts.settings.locks);
    o.morph = facts.settings.morph;
    o.dateText = facts.settings.dateText;
    return o;
}

Origin Origin::Learned(const LearnedFacts& facts) {
    Origin o;
    o.kind = OriginKind::Learned;
    // Learned sounds share fields with evolved ones: `parents` holds the ids of the set, and
    // `amount` the closeness.
    o.parents = facts.setIds;
    o.seed = static_cast<std::int64_t>(facts.seed);
    o.draw = facts.draw;
    o.amount = facts.settings.closeness;
    o.locks = nl3::FormatLockList(facts.settings.locks);
    o.morph = facts.settings.morph;
    o.dateText = facts.settings.dateText;
    return o;
}

namespace {

// The rows an origin says were locked (none for no text); nothing when the
// text is not a list of rows.
std::optional<nl3::Locks> LocksOf(const Origin& origin) {
    // No text means no locked rows, which is a valid answer and differs from the nothing returned
    // for text that cannot be parsed.
    if (origin.locks.empty()) return nl3::Locks{};
    const nl3::LockList locks = nl3::ParseLockList(origin.locks);
    if (!locks.error.empty()) return std::nullopt;
    return locks.locks;
}

}  // namespace

// Gives the facts back only when all that are needed are there and in range: at least kMinLikeSet
// ids, a seed not below 0, a draw from 1 and a closeness of 0 to 100. The tests for presence stand
// before the ones that read the values, since reading an empty optional is undefined.
std::optional<LearnedFacts> LearnedFactsOf(const Origin& origin) {
    if (origin.kind != OriginKind::Learned || origin.parents.size() < kMinLikeSet || !origin.seed || !origin.draw ||
        !origin.amount || !origin.morph || *origin.seed < 0 || *origin.draw < 1 || *origin.amount < 0 ||
        *origin.amount > 100)
        return std::nullopt;
    LearnedFacts facts;
    facts.setIds = origin.parents;
    facts.seed = static_cast<std::uint64_t>(*origin.seed);
    facts.draw = *origin.draw;
    facts.settings.closeness = static_cast<int>(*origin.amount);
    const std::optional<nl3::Locks> locks = LocksOf(origin);
    // Unreadable locks give nothing at all; carrying on without them would pass off different
    // settings as the ones the sound was made with.
    if (!locks) return std::nullopt;
    facts.settings.locks = *locks;
    facts.settings.morph = *origin.morph;
    facts.settings.dateText = origin.dateText;
    return facts;
}

std::optional<EvolvedFacts> EvolvedFactsOf(const Origin& origin) {
    if (origin.kind != OriginKind::Evolved || !origin.generation || origin.parents.empty() || !origin.seed ||
        !origin.draw || !origin.amount || !origin.morph)
        return std::nullopt;
    // These limits keep the narrowing casts below exact. A seed of 4294967296, for example, would
    // turn into 0 as 32 bits and so stand for another run. The values can be read here because the
    // test above has returned if one was missing.
    if (*origin.seed < 0 || *origin.seed > std::numeric_limits<std::uint32_t>::max() || *origin.draw < 1 ||
        *origin.amount < 0 || *origin.amount > 100 || *origin.generation < 0 ||
        *origin.generation > std::numeric_limits<int>::max())
        return std::nullopt;
    EvolvedFacts facts;
    facts.generation = static_cast<int>(*origin.generation);
    facts.parentIds = origin.parents;
    facts.seed = static_cast<std::uint32_t>(*origin.seed);
    facts.draw = *origin.draw;
    facts.settings.amount = static_cast<int>(*origin.amount);
    const std::optional<nl3::Locks> locks = LocksOf(origin);
    if (!locks) return std::nullopt;
    facts.settings.locks = *locks;
    facts.settings.morph = *origin.morph;
    facts.settings.dateText = origin.dateText;
    return facts;
}

std::string IdListText(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (const std::int64_t id : ids) {
        // The comma goes before each item but the first, so no ids give an empty text, which
        // IdListFromText reads back as an empty list.
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

std::optional<std::vector<std::int64_t>> IdListFromText(std::string_view text) {
    std::vector<std::int64_t> ids;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        std::int64_t id = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        // The number must fill the whole item: "12x" stops at the x and is refused. An empty item,
        // as in "12,,5", a leading blank or a number too large for 64 bits is refused too, and one
        // bad item discards the whole list.
        if (ec != std::errc() || end != item.data() + item.size()) return std::nullopt;
        ids.push_back(id);
        // The last item has no comma after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would read the same item for ever.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

const char* OriginKindName(OriginKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "other";
}

// The match is exact, case included. An unknown word gives nothing, so the caller chooses what it
// means; ReadEachSoundValues takes it as Other.
std::optional<OriginKind> OriginKindFromName(std::string_view name) {
    for (const auto& [k, n] : kKindNames)
        if (name == n) return k;
    return std::nullopt;
}

std::string MorphText(const MorphSwitches& morph) {
    std::string text;
    const auto add = [&text](bool on, const char* name) {
        if (!on) return;
        if (!text.empty()) text += ',';
        text += name;
    };
    // The order of these calls fixes the order in the text, whatever the switches; MorphFromText
    // accepts the names in any order.
    add(morph.wheel, "wheel");
    add(morph.aftertouch, "aftertouch");
    add(morph.velocity, "velocity");
    add(morph.keyboard, "keyboard");
    return text;
}

std::optional<MorphSwitches> MorphFromText(std::string_view text) {
    // All switches start off, and only a name in the text turns one on. Empty text is therefore a
    // valid "all off", not a failure.
    MorphSwitches morph{false, false, false, false};
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (item == "wheel")
            morph.wheel = true;
        else if (item == "aftertouch")
            morph.aftertouch = true;
        else if (item == "velocity")
            morph.velocity = true;
        else if (item == "keyboard")
            morph.keyboard = true;
        else
            return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return morph;
}

// Each kind with details collects them in a string of its own, separated by ", ", and adds only
// the facts that are there. With none, the bare word is returned without a colon.
std::string DescribeOrigin(const Origin& origin) {
    switch (origin.kind) {
        case OriginKind::Randomized: {
            std::string text = "randomized";
            std::string details;
            const auto add = [&details](const std::string& item) { details += (details.empty() ? "" : ", ") + item; };
            if (origin.seed) add("seed " + std::to_string(*origin.seed));
            if (origin.draw) add("draw " + std::to_string(*origin.draw));
            // Three cases are kept apart: unknown switches are not mentioned, known ones that are
            // all off read "morph off", and otherwise the names follow, as in "morph
            // wheel,velocity".
            if (origin.morph) {
                const std::string morph = MorphText(*origin.morph);
                add("morph " + (morph.empty() ? std::string("off") : morph));
            }
            if (!origin.dateText.empty()) add("date " + origin.dateText);
            return details.empty() ? text : text + ": " + details;
        }
        case OriginKind::Received:
            return "received from the synth";
        case OriginKind::File:
            return origin.path.empty() ? "opened from a file" : "opened from " + origin.path;
        case OriginKind::Edited:
            return "edited";
        case OriginKind::Imported:
            return origin.path.empty() ? "imported" : "imported from " + origin.path;
        case OriginKind::Evolved: {
            std::string details;
            const auto add = [&details](const std::string& item) { details += (details.empty() ? "" : ", ") + item; };
            if (origin.generation) add("generation " + std::to_string(*origin.generation));
            if (!origin.parents.empty()) add((origin.parents.size() == 1 ? "parent " : "parents ") + IdListText(origin.parents));
            if (origin.seed) add("seed " + std::to_string(*origin.seed));
            if (origin.draw) add("draw " + std::to_string(*origin.draw));
            if (origin.amount) add("amount " + std::to_string(*origin.amount));
            if (!origin.locks.empty()) add("locks " + origin.locks);
            if (origin.morph) {
                const std::string morph = MorphText(*origin.morph);
                add("morph " + (morph.empty() ? std::string("off") : morph));
            }
            if (!origin.dateText.empty()) add("date " + origin.dateText);
            return details.empty() ? std::string("evolved") : "evolved: " + details;
        }
        case OriginKind::Morphed:
            // The two indexes below need exactly two parents, so anything else gets the plain
            // word. Parents 3 and 8 with amount 25 read "morphed: 25 % of the way from sound 3 to
            // sound 8".
            if (origin.parents.size() != 2 || !origin.amount) return "morphed";
            return "morphed: " + std::to_string(*origin.amount) + " % of the way from sound " +
                   std::to_string(origin.parents[0]) + " to sound " + std::to_string(origin.parents[1]);
        // Worded like an evolved sound, but with the shared fields under their own names: ids 4,
        // 9, seed 7, draw 2 and amount 80 give "learned: set 4,9, seed 7, draw 2, closeness 80".
        case OriginKind::Learned: {
            std::string details;
            const auto add = [&details](const std::string& item) { details += (details.empty() ? "" : ", ") + item; };
            if (!origin.parents.empty()) add("set " + IdListText(origin.parents));
            if (origin.seed) add("seed " + std::to_string(*origin.seed));
            if (origin.draw) add("draw " + std::to_string(*origin.draw));
            if (origin.amount) add("closeness " + std::to_string(*origin.amount));
            if (!origin.locks.empty()) add("locks " + origin.locks);
            if (origin.morph) {
                const std::string morph = MorphText(*origin.morph);
                add("morph " + (morph.empty() ? std::string("off") : morph));
            }
            if (!origin.dateText.empty()) add("date " + origin.dateText);
            return details.empty() ? std::string("learned") : "learned: " + details;
        }
        case OriginKind::Other:
            return "from a newer Pelorin";
    }
    // Reached only by a value that none of the cases names. The switch has no default, so
    // compilers can warn when a new kind is not handled.
    return {};
}
