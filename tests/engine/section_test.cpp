// The section column (its shape is checked at compile time in ParamTable.h)
// and the lock list the command line reads.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Locks.h"
#include "ParamTable.h"

namespace {

using nl3::Section;

// std::span has no equality operator, so the rows are copied into a vector that the tests can
// compare and print.
std::vector<int> RowsOf(Section section) {
    const std::span<const int> rows = nl3::SectionRows(section);
    return {rows.begin(), rows.end()};
}

// Both ends are included, so Range(7, 7) is one row; a first above last gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> rows;
    for (int i = first; i <= last; ++i) rows.push_back(i);
    return rows;
}

// Walks the bits upwards, so the result is sorted and free of duplicates whatever the order of the
// text. Expected rows must be written that way: "AMP-ENV, 3" is matched against a list that starts
// with 3.
std::vector<int> Locked(const nl3::Locks& locks) {
    std::vector<int> rows;
    for (int i = 0; i < nl3::kParamCount; ++i)
        if (locks.test(static_cast<std::size_t>(i))) rows.push_back(i);
    return rows;
}

// Appends without sorting, so the caller passes the lower rows first to match the ascending order
// of the section's rows.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Sections, RowsAsTheLabelsShow) {
    EXPECT_EQ(RowsOf(Section::AmpEnv), (std::vector<int>{11, 12, 13, 14, 77}));
    EXPECT_EQ(RowsOf(Section::Output), (std::vector<int>{15}));
    EXPECT_EQ(RowsOf(Section::Lfo1), (std::vector<int>{7, 8, 46, 58, 59, 60, 61, 62, 84}));
    EXPECT_EQ(RowsOf(Section::FilterEnv), (std::vector<int>{16, 17, 18, 19, 23, 74, 76, 79}));
    EXPECT_EQ(RowsOf(Section::Voice), (std::vector<int>{90, 93, 101, 102}));
    EXPECT_EQ(RowsOf(Section::Arp), Join({42, 45, 86, 91, 94, 95, 96}, Range(207, 231)));
    EXPECT_EQ(RowsOf(Section::WheelMorph), Range(103, 128));
    EXPECT_EQ(RowsOf(Section::KbdMorph), Range(181, 206));
    // Unused bits, the empty label, the fixed version and transpose, the checksum.
    EXPECT_EQ(RowsOf(Section::None), (std::vector<int>{0, 39, 40, 48, 49, 50, 97, 98, 99, 100, 232, 233}));

    // Together the sections and the rows of none hold every row once.
    std::vector<int> seen(nl3::kParamCount, 0);
    // Counts how often each row is claimed: one in two sections would reach 2, a forgotten one
    // stay at 0. None is added apart from the loop, so if kSections listed it as well, its twelve
    // rows would count twice.
    for (const int row : RowsOf(Section::None)) ++seen[static_cast<std::size_t>(row)];
    for (const nl3::SectionDef& def : nl3::kSections)
        for (const int row : RowsOf(def.section)) ++seen[static_cast<std::size_t>(row)];
    EXPECT_EQ(seen, std::vector<int>(nl3::kParamCount, 1));
}

TEST(Sections, NamesAndTitles) {
    for (const nl3::SectionDef& def : nl3::kSections) {
        EXPECT_EQ(nl3::SectionByName(def.name), def.section) << def.name;
        EXPECT_EQ(nl3::SectionName(def.section), def.name);
        EXPECT_EQ(nl3::SectionTitle(def.section), def.title);
    }
    // Case is ignored in a lookup, but SectionName gives the lower-case form.
    EXPECT_EQ(nl3::SectionByName("Amp-Env"), Section::AmpEnv);
    EXPECT_EQ(nl3::SectionTitle(Section::Lfo1), "LFO 1");
    EXPECT_EQ(nl3::SectionName(Section::Arp), "arp");
    // The whole name must match: no prefix such as "amp", and no trailing space. The lock list
    // accepts " lfo2 " all the same, so spaces around an item are dropped before the lookup.
    // "none" is refused too, which leaves its rows to be locked by number only.
    for (const std::string_view unknown : {"", "amp", "amp env", "lfo", "none", "amp-env "})
        EXPECT_EQ(nl3::SectionByName(unknown), std::nullopt) << '"' << unknown << '"';
    EXPECT_EQ(nl3::SectionName(Section::None), "");
    EXPECT_EQ(nl3::SectionTitle(Section::None), "");
}

namespace {

// An empty error marks a text that must be read, and only then is rows compared.
struct ListCase {
    const char* text;
    std::vector<int> rows;  // when read
    std::string error;      // the start of the message, when not
};

}  // namespace

TEST(LockList, ReadsRowsRangesAndSectionsAndNamesTheWrongItem) {
    // Stops partway through the section names because messages are compared by their start, so the
    // rest of the list can change without touching these cases.
    const std::string notAnItem = "is not a row number, a range like 11-15 or a section (osc, lfo1, lfo2, amp-env,";
    // Items are counted from 1 and empty ones count, so "1,,2" fails at item 2. Overlapping ranges
    // merge: "10-12,11-13,12" locks 10 to 13. The twenty-digit number is too big for 64 bits, yet
    // must be reported as past the last row, neither wrapped round to a valid one nor called
    // unreadable.
    const std::vector<ListCase> cases = {
        {"11-15", Range(11, 15), ""},
        {"0,233", {0, 233}, ""},
        {" 5 , 7 - 8\t", {5, 7, 8}, ""},
        {"7-7", {7}, ""},
        {"10-12,11-13,12", Range(10, 13), ""},
        {"amp-env", {11, 12, 13, 14, 77}, ""},
        {"AMP-ENV, 3", {3, 11, 12, 13, 14, 77}, ""},
        {" lfo2 ", {9, 10, 47, 63, 64, 65, 66, 67, 85}, ""},
        {"wheel-morph,at-morph", Range(103, 154), ""},
        {"007", {7}, ""},
        {"0-233", Range(0, 233), ""},

        {"", {}, "the list is empty"},
        {" ", {}, "the list is empty"},
        {"1,,2", {}, "item 2 is empty"},
        {"1, ,2", {}, "item 2 is empty"},
        {"1,", {}, "item 2 is empty"},
        {",1", {}, "item 1 is empty"},
        {"234", {}, "item 1 (\"234\") goes past the last row, 233"},
        {"5,10-300", {}, "item 2 (\"10-300\") goes past the last row, 233"},
        {"99999999999999999999", {}, "item 1 (\"99999999999999999999\") goes past the last row, 233"},
        {"15-11", {}, "item 1 (\"15-11\") runs backwards; write 11-15"},
        {"osc,amp", {}, "item 2 (\"amp\") " + notAnItem},
        {"-5", {}, "item 1 (\"-5\") " + notAnItem},
        {"3-", {}, "item 1 (\"3-\") " + notAnItem},
        {"1-2-3", {}, "item 1 (\"1-2-3\") " + notAnItem},
        {"+5", {}, "item 1 (\"+5\") " + notAnItem},
        {"0x10", {}, "item 1 (\"0x10\") " + notAnItem},
        {"amp env", {}, "item 1 (\"amp env\") " + notAnItem},
    };
    for (const ListCase& c : cases) {
        const nl3::LockList list = nl3::ParseLockList(c.text);
        if (c.error.empty()) {
            EXPECT_EQ(list.error, "") << '"' << c.text << '"';
            EXPECT_EQ(Locked(list.locks), c.rows) << '"' << c.text << '"';
        } else {
            EXPECT_TRUE(list.error.starts_with(c.error))
                << '"' << c.text << "\": \"" << list.error << "\", expected \"" << c.error << "...\"";
            // One wrong item voids the whole list: "5,10-300" must not leave row 5 locked, or a
            // caller could go on with half of what was asked.
            EXPECT_TRUE(list.locks.none()) << '"' << c.text << '"';
        }
    }
}

TEST(LockList, WritesWhatItReadsBack) {
    for (const char* text : {"0", "233", "0-233", "0-10,14,20-22,233", "amp-env,kbd-morph"}) {
        const nl3::LockList list = nl3::ParseLockList(text);
        ASSERT_TRUE(list.error.empty()) << text;
        const std::string written = nl3::FormatLockList(list.locks);
        const nl3::LockList back = nl3::ParseLockList(written);
        EXPECT_TRUE(back.error.empty()) << written;
        // The locks are compared, not the texts, because a set of rows keeps no trace of how it
        // was written: "amp-env" becomes rows 11 to 14 and 77.
        EXPECT_EQ(back.locks, list.locks) << text << " -> " << written;
    }
    // Rows come out in ascending order with neighbours joined, so 3,1,2 turns into 1-3, and a pair
    // such as 9 and 10 is already written as a range.
    EXPECT_EQ(nl3::FormatLockList(nl3::ParseLockList("3,1,2,7,9-10").locks), "1-3,7,9-10");
    // No locks give an empty text, which ParseLockList refuses as an empty list, so the round trip
    // above holds only when at least one row is locked.
    EXPECT_EQ(nl3::FormatLockList({}), "");
}
