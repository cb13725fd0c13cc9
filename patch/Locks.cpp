/*
 * Turns a typed comma list into a set of locked rows, and such a set back into a list. Parsing
 * walks the text from comma to comma and hands each trimmed item to one helper, which tries it as
 * a section name first and then as a row number or a range. The first bad item ends the parse and
 * drops the rows gathered so far, so a caller gets the whole list or an empty set with a message.
 * Formatting goes through the rows once, upward.
 */
#include "Locks.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace nl3 {

namespace {

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Digits only: a sign or a letter makes no row number. A number too large
// for an int still reads, as one past the last row.
std::optional<int> Number(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "99999999999" becomes 234, so AddItem answers "goes past the last row" instead of "is not a
    // row number".
    if (ec == std::errc::result_out_of_range) return kParamCount;
    return value;
}

std::string SectionNames() {
    std::string names;
    for (const SectionDef& def : kSections) {
        if (!names.empty()) names += ", ";
        names += def.name;
    }
    return names;
}

// Adds one item's rows; returns what is wrong with it, or nothing.
std::string AddItem(std::string_view item, Locks& locks) {
    // Names are tried before the dash is looked for: "amp-env" would otherwise be cut into "amp"
    // and "env" and refused.
    if (const std::optional<Section> section = SectionByName(item)) {
        for (const int row : SectionRows(*section)) locks.set(static_cast<std::size_t>(row));
        return {};
    }
    const std::size_t dash = item.find('-');
    const std::optional<int> first = Number(item.substr(0, dash));
    // Without a dash both ends are the same row. "11-" and "1-2-3" leave a second part that Number
    // refuses.
    const std::optional<int> last = dash == std::string_view::npos ? first : Number(item.substr(dash + 1));
    if (!first || !last) return "is not a row number, a range like 11-15 or a section (" + SectionNames() + ")";
    if (*first >= kParamCount || *last >= kParamCount)
        return "goes past the last row, " + std::to_string(kParamCount - 1);
    if (*first > *last) return "runs backwards; write " + std::to_string(*last) + "-" + std::to_string(*first);
    for (int row = *first; row <= *last; ++row) locks.set(static_cast<std::size_t>(row));
    return {};
}

}  // namespace

LockList ParseLockList(std::string_view text) {
    if (Trim(text).empty()) return {Locks{}, "the list is empty"};
    Locks locks;
    int place = 1;
    for (std::size_t start = 0;; ++place) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = Trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        const std::string at = "item " + std::to_string(place);
        // A trailing comma ends here too: "3," has an empty item 2.
        if (item.empty()) return {Locks{}, at + " is empty"};
        const std::string problem = AddItem(item, locks);
        if (!problem.empty()) return {Locks{}, at + " (\"" + std::string(item) + "\") " + problem};
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return {locks, {}};
}

std::string FormatLockList(const Locks& locks) {
    std::string text;
    for (int row = 0; row < kParamCount;) {
        if (!locks.test(static_cast<std::size_t>(row))) {
            ++row;
            continue;
        }
        // With rows 4, 5, 6 and 9 locked, the first run grows to last = 6 and gives "4-6"; the
        // next gives ",9".
        int last = row;
        while (last + 1 < kParamCount && locks.test(static_cast<std::size_t>(last + 1))) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(row);
        if (last > row) text += '-' + std::to_string(last);
        row = last + 1;
    }
    return text;
}

}  // namespace nl3
