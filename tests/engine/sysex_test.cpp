// Judging a block as a sound, cutting a stream into its messages, and the
// hex text the tools print and read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NL3Patch.h"
#include "PatchBytes.h"
#include "PatchMessage.h"
#include "SysExText.h"

namespace {

Bytes InitMessage() {
    NL3Patch patch;
    return Build(patch);
}

// Takes the message by value, so the caller's copy stays whole and calls can be nested to damage
// several bytes. An offset past the end throws instead of writing outside the message.
Bytes With(Bytes message, std::size_t at, unsigned char value) {
    message.at(at) = value;
    return message;
}

}  // namespace

// Damages one good message in different ways and expects one verdict for each. Where several would
// fit, the cases fix which one wins: 0xFF in the header is a status byte and not a wrong header,
// and an F7 at byte 259 is a status byte and not a failed checksum.
TEST(PatchMessage, Verdicts) {
    const Bytes good = InitMessage();
    struct Case {
        const char* what;
        Bytes message;
        PatchCheck status;
        std::size_t statusByteOffset;
        const char* says;
    };
    Bytes twoStatusBytes = With(With(good, 200, 0xF8), 100, 0x90);
    // The offset counts only for StatusByte; the other rows carry 0 as a filler. The checksum case
    // flips bit 0 of byte 60, which keeps the byte below 0x80, so the status byte check lets it
    // through.
    const std::vector<Case> cases = {
        {"a sound", good, PatchCheck::Ok, 0, "a valid sound"},
        {"one byte short", Bytes(good.begin(), good.end() - 1), PatchCheck::WrongLength, 0,
         "wrong length: 260 bytes, a sound is 261"},
        {"one byte long", good + Bytes{0xF7}, PatchCheck::WrongLength, 0, "wrong length: 262 bytes"},
        {"another model", With(good, 3, 0x0A), PatchCheck::BadHeader, 0, "wrong header"},
        {"no F7 at the end", With(good, 260, 0x00), PatchCheck::BadHeader, 0, "wrong header"},
        {"no F0 at the start", With(good, 0, 0x00), PatchCheck::BadHeader, 0, "wrong header"},
        {"status byte in the header", With(good, 2, 0xFF), PatchCheck::StatusByte, 2,
         "byte 2 is 0xFF, but every byte between F0 and F7 must be below 0x80"},
        {"status byte in the name", With(good, 9, 0xE9), PatchCheck::StatusByte, 9, "byte 9 is 0xE9"},
        // Bit 7 of a data byte carries nothing, so the checksum still holds.
        {"status byte in the data", With(good, 100, good[100] | 0x80), PatchCheck::StatusByte, 100, "byte 100 is 0x"},
        {"the first of two", twoStatusBytes, PatchCheck::StatusByte, 100, "byte 100 is 0x90"},
        {"an F7 inside", With(good, 259, 0xF7), PatchCheck::StatusByte, 259, "byte 259 is 0xF7"},
        {"checksum", With(good, 60, good[60] ^ 0x01), PatchCheck::BadChecksum, 0, "checksum failed: expected 0x"},
    };
    for (const Case& c : cases) {
        const PatchCheckResult r = CheckPatchMessage(c.message.data(), c.message.size());
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == PatchCheck::StatusByte) {
            EXPECT_EQ(r.statusByteOffset, c.statusByteOffset) << c.what;
            EXPECT_EQ(r.statusByte, c.message[c.statusByteOffset]) << c.what;
        }
        // Only a part of the text has to match, so the cases can leave out values that depend on
        // the init sound, such as the two checksums.
        EXPECT_NE(Describe(r, c.message.size()).find(c.says), std::string::npos)
            << c.what << ": " << Describe(r, c.message.size());
    }
}

TEST(SysExText, SplitsAStreamOrNamesItsFault) {
    struct Case {
        const char* stream;
        std::vector<SysExBlock> blocks;
        SysExFault fault;
        std::size_t blockOffset;
        std::size_t faultOffset;
    };
    // Cutting ends at the first fault, and the blocks completed before it are kept. In the
    // interrupted stream the open block starts at 3 and the F0 that breaks it is at 5; the bytes
    // from there on give no block. An unterminated block has its fault one past the last byte, so
    // 6 for a stream of six bytes.
    const std::vector<Case> cases = {
        {"", {}, SysExFault::None, 0, 0},
        {"F0 F7", {{0, 2}}, SysExFault::None, 0, 0},
        // Only F7 and F0 cut; other status bytes stay inside to be judged.
        {"F0 01 F8 90 F7 F0 02 F7", {{0, 5}, {5, 3}}, SysExFault::None, 0, 0},
        {"00 F0 01 F7", {}, SysExFault::StrayByte, 0, 0},
        {"F0 01 F7 0A", {{0, 3}}, SysExFault::StrayByte, 0, 3},
        {"F0 01 F7 F7", {{0, 3}}, SysExFault::StrayByte, 0, 3},
        {"F0 01 F7 F0 02 F0 03 F7", {{0, 3}}, SysExFault::Interrupted, 3, 5},
        {"F0 01 F7 F0 02 03", {{0, 3}}, SysExFault::Unterminated, 3, 6},
        {"F0", {}, SysExFault::Unterminated, 0, 1},
    };
    for (const Case& c : cases) {
        const Bytes stream = FromHex(c.stream);
        const SysExSplit split = SplitSysEx(stream);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // expected count.
        ASSERT_EQ(split.blocks.size(), c.blocks.size()) << c.stream;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(split.blocks[i].offset, c.blocks[i].offset) << c.stream;
            EXPECT_EQ(split.blocks[i].length, c.blocks[i].length) << c.stream;
        }
        EXPECT_EQ(split.fault, c.fault) << c.stream;
        // Only these two faults happen inside an open block, so only they have a block start to
        // compare.
        if (c.fault == SysExFault::Interrupted || c.fault == SysExFault::Unterminated) {
            EXPECT_EQ(split.blockOffset, c.blockOffset) << c.stream;
        }
        if (c.fault != SysExFault::None) {
            EXPECT_EQ(split.faultOffset, c.faultOffset) << c.stream;
        }
    }
}

TEST(SysExText, HexReadsBackWhatItPrints) {
    Bytes all;
    // The counter is an int because an unsigned char wraps from 255 to 0 and would never end the
    // loop.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
    const std::string line = HexLine(all);
    EXPECT_EQ(line.substr(0, 12), "00 01 02 03 ");
    EXPECT_EQ(line.substr(line.size() - 5), "FE FF");
    Bytes back;
    // ParseHex returns the fault, so an empty result means success.
    ASSERT_FALSE(ParseHex(line, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(HexLine(Bytes{}), "");
}

TEST(SysExText, HexFaultsSayLineColumnAndWhatWasFound) {
    struct Case {
        const char* text;
        std::size_t line, column;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"F0 3G F7", 1, 5, "'G' is not a hex digit"},
        {"F0 33\n7F 09\n20 O4", 3, 4, "'O' is not a hex digit"},
        {"F0\r\n\t337 F0", 2, 2, "odd number of hex digits in '337'"},
        {"F0 0123456789ABCDEF0", 1, 4, "odd number of hex digits in '0123456789AB...'"},
        {"F0 33\x01", 1, 6, "0x01 is not a hex digit"},
        {"F0 33 7F,", 1, 9, "',' is not a hex digit"},
        {"0xF0", 1, 2, "'x' is not a hex digit"},
    };
    for (const Case& c : cases) {
        // Some cases have valid bytes before the fault, so a parser that stored them as it went
        // would change this one.
        Bytes bytes{0xAA};
        const std::optional<HexFault> fault = ParseHex(c.text, bytes);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_EQ(fault->position.line, c.line) << c.text;
        EXPECT_EQ(fault->position.column, c.column) << c.text;
        EXPECT_EQ(fault->problem, c.problem) << c.text;
        EXPECT_EQ(bytes, Bytes{0xAA}) << "a fault leaves the bytes as they were: " << c.text;
    }
    EXPECT_EQ(Where(TextPosition{3, 14}), "line 3, column 14");
}

TEST(SysExText, BytePositionInHexText) {
    const std::string text = "F0 33\n  7f\tF7\r\nF0F7";
    Bytes bytes;
    ASSERT_FALSE(ParseHex(text, bytes));
    ASSERT_EQ(bytes, FromHex("F0 33 7F F7 F0 F7"));
    struct Case {
        std::size_t index, line, column;
    };
    // The index counts bytes, not characters. Byte 3 comes after two blanks, 7f and a tab, so it
    // is at column 6; byte 5 follows byte 4 without a blank, at column 3.
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 4}, Case{2, 2, 3}, Case{3, 2, 6}, Case{4, 3, 1}, Case{5, 3, 3}}) {
        const TextPosition at = HexBytePosition(text, c.index);
        EXPECT_EQ(at.line, c.line) << "byte " << c.index;
        EXPECT_EQ(at.column, c.column) << "byte " << c.index;
    }
}
