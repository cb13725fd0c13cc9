/*
 * Checks how a patch becomes a 261-byte SysEx message and how it is read back. The helpers read
 * and write single bits of the packed body directly in the message, so expected fields do not
 * depend on Decode. A typical case sets rows through GetParam, calls Build and decodes the result
 * into a second patch. Where body bits are edited by hand, FixChecksum has to run before Decode,
 * which refuses a body whose sum does not match. Bytes 7 to 22 hold the name, 41 to 259 the
 * seven-bit data, and byte 260 ends the message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PatchBytes.h"
#include "NL3Patch.h"
#include "ParamTable.h"
#include "Sound.h"

namespace {

// "Init Patch" as the synth would receive it.
const std::string kInitMessageHex =
    "F0 33 7F 09 20 04 00 49 6E 69 74 20 50 61 74 63 68 20 20 20 20 20 20 0D "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 78 00 1E 00 16 10 00 10 "
    "40 10 70 6F 14 0C 70 1F 79 16 16 78 5E 18 40 10 00 12 66 02 39 07 40 00 "
    "00 00 00 00 00 09 70 05 39 00 00 03 31 5C 02 44 2C 2C 2B 07 40 10 44 08 "
    "48 29 10 42 20 48 00 02 25 20 07 7F 7E 01 2E 70 03 76 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 3F 40 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 02 20 00 48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 10 00 07 06 03 40 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 40 38 40 F7 ";

// Every row's value in "Init Patch", in row order.
const std::vector<int> kInitialValues = {
    120, 0, 88, 64, 0, 66, 0, 67, 67, 60, 80, 51, 64,
    127, 100, 88, 91, 98, 120, 98, 0, 64, 0, 75, 24, 9,
    100, 30, 0, 0, 0, 0, 0, 0, 0, 39, 64, 21, 100,
    0, 0, 54, 27, 64, 40, 69, 69, 69, 48, 240, 8, 2,
    0, 2, 0, 0, 0, 2, 1, 2, 0, 1, 1, 1, 2,
    0, 1, 0, 0, 9, 0, 0, 0, 2, 0, 1, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1,
    0, 1, 2, 1, 0, 0, 0, 63, 255, 3, 0, 0, 10,
    -18, 0, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36,
    0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4,
    0, 7, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 384, 226,
};

// Where row `row`'s field starts in the body, counted from the widths.
int FieldStart(const NL3Patch& patch, int row) {
    // Row 0 is 16 bits wide, so row 1 starts at 16; adding up all rows before 233 gives 1520,
    // where body byte 190 begins.
    int bit = 0;
    for (int i = 0; i < row; ++i) bit += patch.GetParam(i)->bitWidth;
    return bit;
}

// Body bit k travels in message byte 41 + k / 7, bit 6 - k % 7.
int MessageBodyBit(const Bytes& message, int k) {
    // Bits run from high to low, seven to a byte, which leaves bit 7 clear. For k = 10 this reads
    // bit 3 of byte 42, which is 1E in the initial message, so the result is 1.
    return (message[41 + static_cast<std::size_t>(k / 7)] >> (6 - k % 7)) & 1;
}

void SetMessageBodyBit(Bytes& message, int k, int bit) {
    unsigned char& b = message[41 + static_cast<std::size_t>(k / 7)];
    // Neighbouring bits must survive, as they can belong to another field. Bit 1520 sits in byte
    // 258 at bit 5, so its mask is 0x20.
    const auto mask = static_cast<unsigned char>(1u << (6 - k % 7));
    b = static_cast<unsigned char>(bit ? (b | mask) : (b & ~mask));
}

std::string FieldBits(const Bytes& message, int start, int width) {
    std::string bits;
    for (int k = start; k < start + width; ++k) bits += static_cast<char>('0' + MessageBodyBit(message, k));
    return bits;
}

// Recomputes the checksum byte (body byte 190) after a test edited body bits.
void FixChecksum(Bytes& message) {
    unsigned sum = 0;
    // Body bytes have eight bits and straddle message bytes: body byte 1 takes six bits from
    // message byte 42 and two from byte 43. Stopping before byte 190 keeps the old checksum out of
    // the new sum.
    for (int byte = 0; byte < 190; ++byte) {
        unsigned v = 0;
        for (int k = byte * 8; k < byte * 8 + 8; ++k) v = (v << 1) | static_cast<unsigned>(MessageBodyBit(message, k));
        sum += v;
    }
    // Only the low eight bits of the sum are stored, highest first, so sums of 0x1E2 and 0xE2 both
    // leave E2.
    for (int i = 0; i < 8; ++i) SetMessageBodyBit(message, 1520 + i, static_cast<int>((sum >> (7 - i)) & 1u));
}

// The text needs at least 16 characters, because at() throws on a shorter one. No FixChecksum is
// needed afterwards: the sum covers the data from byte 41 on, not the name.
void PutName(Bytes& message, std::string_view name16) {
    for (std::size_t i = 0; i < 16; ++i) message.at(7 + i) = static_cast<unsigned char>(name16.at(i));
}

}  // namespace

TEST(ParamTable, RowsMarkersAndLookups) {
    NL3Patch patch;
    ASSERT_EQ(patch.GetParamCount(), 234);
    EXPECT_STREQ(patch.GetParam(233)->name, "CheckSum...");
    // An index outside 0 to 233 gives row 0 instead of a null pointer, at both ends.
    EXPECT_EQ(patch.GetParam(234), patch.GetParam(0));
    EXPECT_EQ(patch.GetParam(-1), patch.GetParam(0));
    EXPECT_STREQ(patch.GetParam(-1)->name, "OS Version number");

    // Field starts that the synth's layout fixes.
    for (const auto& [row, bit] : std::vector<std::pair<int, int>>{
             {1, 16}, {61, 392}, {67, 408}, {97, 456}, {103, 478}, {207, 1310}, {232, 1506}, {233, 1520}})
        EXPECT_EQ(FieldStart(patch, row), bit) << "row " << row;

    const std::vector<int> markers = {patch.m_wheelMorphFirst, patch.m_wheelMorphLast, patch.m_atMorphFirst,
                                      patch.m_atMorphLast,     patch.m_velMorphFirst,  patch.m_velMorphLast,
                                      patch.m_kbdMorphFirst,   patch.m_kbdMorphLast,   patch.m_ampReleaseIndex,
                                      patch.m_outputLevelIndex};
    // The four morph groups follow each other without gaps, 26 rows in each, from 103 to 206. The
    // last two markers are single rows outside them.
    EXPECT_EQ(markers, (std::vector<int>{103, 128, 129, 154, 155, 180, 181, 206, 14, 15}));
    EXPECT_EQ(patch.m_panicZeroRows, (std::array<int, 4>{19, 90, 101, 91}));

    // Labels repeat and one is empty: rows are found by index only.
    EXPECT_STREQ(patch.GetParam(51)->name, patch.GetParam(53)->name);
    EXPECT_STREQ(patch.GetParam(52)->name, patch.GetParam(54)->name);
    EXPECT_STREQ(patch.GetParam(97)->name, "");
    EXPECT_STREQ(patch.GetParam(103)->name, "Wheel Morph LFO1_Rate");
    EXPECT_STREQ(patch.GetParam(129)->name, "AT.Morph LFO1_Rate");
    EXPECT_STREQ(patch.GetParam(180)->name, "Vel. Morph Output_Level");
    EXPECT_STREQ(patch.GetParam(206)->name, "Kbd. Morph Output_Level");
    EXPECT_STREQ(patch.GetParam(51)->description,
                 "0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM");

    for (int i = 0; i < patch.GetParamCount(); ++i) {
        const PatchParam* p = patch.GetParam(i);
        EXPECT_EQ(p->value, &*patch.GetParam(i)->value);
        const bool morph = i >= 103 && i <= 206;
        EXPECT_EQ(p->minValue < 0, morph) << "row " << i;
        if (morph) {
            EXPECT_TRUE(p->bitWidth == 8 && p->maxValue == 127 && p->minValue == -128 && p->centre == 0 && p->centred)
                << "row " << i;
            EXPECT_STREQ(p->description, "") << "row " << i;
        }
    }
    // Two separate patches own separate value slots.
    NL3Patch other;
    EXPECT_NE(other.GetParam(5)->value, patch.GetParam(5)->value);
}

TEST(Codec, InitialMessageBothWays) {
    const Bytes golden = FromHex(kInitMessageHex);
    ASSERT_EQ(golden.size(), 261u);

    NL3Patch patch;
    EXPECT_EQ(Values(patch), kInitialValues);
    EXPECT_EQ(patch.GetName(), "Init Patch      ");
    EXPECT_EQ(Build(patch), golden);

    NL3Patch received;
    received.SetName("something");
    // A fresh patch already holds the expected values, so without zeroing them the comparison
    // would pass even if Decode wrote nothing.
    for (int i = 0; i < received.GetParamCount(); ++i) *received.GetParam(i)->value = 0;
    ASSERT_TRUE(received.Decode(golden.data(), golden.size(), true));
    EXPECT_EQ(Values(received), kInitialValues);
    EXPECT_EQ(received.GetName(), "Init Patch      ");
}

struct FieldCase {
    int row;
    int value;
    const char* bits;  // the field as the message carries it
};

// GoogleTest picks this overload by the argument's type to describe a failing case; otherwise it
// would print the struct's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << "row " << c.row << " = " << c.value << " -> " << c.bits; }

class FieldEncoding : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEncoding, WritesBitsAndReadsValueBack) {
    const FieldCase c = GetParam();
    NL3Patch patch;
    *patch.GetParam(c.row)->value = c.value;
    const Bytes message = Build(patch);
    // The raw bits are compared too, because the same mistake in Build and Decode would cancel out
    // in the round trip below.
    EXPECT_EQ(FieldBits(message, FieldStart(patch, c.row), patch.GetParam(c.row)->bitWidth), c.bits);

    NL3Patch back;
    ASSERT_TRUE(back.Decode(message.data(), message.size(), true));
    EXPECT_EQ(*back.GetParam(c.row)->value, c.value);
}

// For -18 the field holds 256 - 18 = 238, or 11101110. Rows 61 and 66 have three bits with the
// value in the upper two, so 1 is written as 010; row 67 has two bits and writes 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, FieldEncoding,
    ::testing::Values(FieldCase{104, -1, "11111111"},      // morph values are 8-bit two's complement
                      FieldCase{104, -128, "10000000"}, FieldCase{104, 127, "01111111"},
                      FieldCase{206, -18, "11101110"},
                      FieldCase{61, 1, "010"},             // "LFO1 Mono" sits one bit up in its field
                      FieldCase{66, 1, "010"},             // "LFO2 Mono"
                      FieldCase{67, 1, "10"},              // "LFO2 Invert"
                      FieldCase{0, 120, "0000000001111000"},
                      FieldCase{232, 16383, "11111111111111"},
                      FieldCase{97, 1, "1"}));

struct ReadCase {
    int row;
    const char* bits;
    int value;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << "row " << c.row << " bits " << c.bits << " -> " << c.value; }

class FieldDecoding : public ::testing::TestWithParam<ReadCase> {};

// Bits a synth may send that the window would never write.
TEST_P(FieldDecoding, ReadsReceivedBits) {
    const ReadCase c = GetParam();
    NL3Patch patch;
    Bytes message = Build(patch);
    const int start = FieldStart(patch, c.row);
    for (int i = 0; c.bits[i] != '\0'; ++i) SetMessageBodyBit(message, start + i, c.bits[i] - '0');
    FixChecksum(message);
    ASSERT_TRUE(patch.Decode(message.data(), message.size(), true));
    EXPECT_EQ(*patch.GetParam(c.row)->value, c.value);
}

// The lowest bit of row 61 is dropped on reading: 110 gives 3 and 001 gives 0. Row 67 does the
// same with two bits. In row 103, 10000001 is 129, which reads as 129 - 256 = -127.
INSTANTIATE_TEST_SUITE_P(Rows, FieldDecoding,
                         ::testing::Values(ReadCase{61, "110", 3}, ReadCase{61, "001", 0}, ReadCase{67, "01", 0},
                                           ReadCase{103, "10000001", -127}, ReadCase{103, "01111111", 127},
                                           // out of range but inside the field: read as it is
                                           ReadCase{51, "111", 7}, ReadCase{0, "0000000001111001", 121}));

TEST(Codec, IgnoresBitsThatCarryNothing) {
    NL3Patch source;
    for (int i = 0; i < source.GetParamCount(); ++i) {
        // Each value stays within its row's limits. Row 104 has 256 possible values and 104 * 37 =
        // 3848 leaves 8, so it gets -128 + 8 = -120.
        PatchParam* p = source.GetParam(i);
        *p->value = p->minValue + (i * 37) % (p->maxValue - p->minValue + 1);
    }
    // The data has 219 * 7 = 1533 bits and the body 191 * 8 = 1528, which leaves five over. The
    // mask below sets just those and leaves bit 7 clear, so the message is still accepted.
    Bytes message = Build(source);
    // The low five bits of the last data byte lie past the body.
    message[259] |= 0x1F;

    NL3Patch received;
    ASSERT_TRUE(received.Decode(message.data(), message.size(), true));
    // Row 233 is left out because Build sends the checksum it worked out, not the value the loop
    // stored there.
    for (int i = 0; i < 233; ++i) EXPECT_EQ(*received.GetParam(i)->value, *source.GetParam(i)->value) << "row " << i;
}

// A byte with bit 7 set cannot stand inside a SysEx message (it would be a
// MIDI status byte): such a message is refused wherever the byte sits, and
// nothing changes.
TEST(Codec, RefusesEightBitBytesBetweenStartAndEnd) {
    const Bytes golden = FromHex(kInitMessageHex);
    // These are the edges of the header, the name, the stretch up to byte 40 and the data, plus
    // one byte in the middle of the data.
    for (const std::size_t at : {1u, 6u, 7u, 22u, 23u, 40u, 41u, 150u, 259u}) {
        SCOPED_TRACE(at);
        Bytes message = golden;
        // The seven data bits stay as they were, so the checksum still holds and the refusal can
        // only come from bit 7.
        message[at] |= 0x80;
        NL3Patch patch;
        patch.SetName("Keep Me");
        *patch.GetParam(2)->value = 5;
        EXPECT_FALSE(patch.Decode(message.data(), message.size(), true));
        EXPECT_EQ(patch.GetName(), "Keep Me      RND");
        EXPECT_EQ(*patch.GetParam(2)->value, 5);
        EXPECT_FALSE(Sound::FromMessage(message.data(), message.size()).has_value());
        if (at >= 41) {
            EXPECT_FALSE(patch.Decode(message.data() + 41, 219, false));
        }
    }
}

TEST(Codec, RoundTripKeepsEveryValueInRange) {
    NL3Patch source;
    source.SetName("Round Trip");
    for (int seed = 0; seed < 50; ++seed) {
        for (int i = 0; i < source.GetParamCount(); ++i) {
            PatchParam* p = source.GetParam(i);
            // The dividend is never negative and stays below 25 million, so it fits an int and the
            // remainder lies within the span. With seed 0, row 103 gives 10787087 % 256 = 15,
            // hence -128 + 15 = -113.
            const int span = p->maxValue - p->minValue + 1;
            *p->value = p->minValue + (seed * 7919 + i * 104729) % span;
        }
        const Bytes message = Build(source);
        for (std::size_t i = 41; i < 260; ++i) ASSERT_LT(message[i], 0x80) << "byte " << i;

        NL3Patch back;
        ASSERT_TRUE(back.Decode(message.data(), message.size(), true));
        EXPECT_EQ(back.GetName(), "Round Trip   RND");
        for (int i = 0; i < 233; ++i) ASSERT_EQ(*back.GetParam(i)->value, *source.GetParam(i)->value) << "row " << i;
        // The checksum row reads back the checksum, whatever the row held.
        unsigned sum = 0;
        for (int byte = 0; byte < 190; ++byte) {
            unsigned v = 0;
            for (int k = byte * 8; k < byte * 8 + 8; ++k)
                v = (v << 1) | static_cast<unsigned>(MessageBodyBit(message, k));
            sum += v;
        }
        EXPECT_EQ(*back.GetParam(233)->value, static_cast<int>(sum & 0xFF));
    }
}

TEST(Codec, DataOnlyDecodeKeepsTheName) {
    const Bytes golden = FromHex(kInitMessageHex);
    NL3Patch patch;
    patch.SetName("Mine");
    *patch.GetParam(2)->value = 5;
    // With false, Decode takes the 219 data bytes alone, without header, name or closing F7.
    ASSERT_TRUE(patch.Decode(golden.data() + 41, 219, false));
    EXPECT_EQ(patch.GetName(), "Mine         RND");
    EXPECT_EQ(*patch.GetParam(2)->value, 88);
}

// A damaged or cut dump must leave the patch exactly as it was: name and values.
TEST(Codec, RejectedDumpChangesNothing) {
    const Bytes golden = FromHex(kInitMessageHex);
    Bytes damaged = golden;
    // The changed name exposes a partial update: it would show up if Decode copied the name before
    // checking the sum.
    PutName(damaged, "Foreign Sound   ");
    // This is body bit 139, worth 16 in body byte 17, so the sum is off by 16 and cannot match
    // modulo 256.
    damaged[60] ^= 0x01;  // a data bit: the checksum no longer holds

    struct Case {
        const char* what;
        Bytes bytes;
        // Decode is told this length instead of the vector's size, so a cut dump needs no
        // shortened copy: 260 lacks the F7, 218 the last data byte.
        std::size_t length;
        bool full;
    };
    const std::vector<Case> cases = {
        {"checksum", damaged, damaged.size(), true},
        {"short full message", golden, 260, true},
        {"short data", golden, 218, false},
        {"empty", golden, 0, true},
    };
    for (const Case& c : cases) {
        NL3Patch patch;
        patch.SetName("Keep Me");
        *patch.GetParam(104)->value = 55;
        const std::vector<int> before = Values(patch);
        const unsigned char* src = c.full ? c.bytes.data() : c.bytes.data() + 41;
        EXPECT_FALSE(patch.Decode(src, c.length, c.full)) << c.what;
        EXPECT_EQ(patch.GetName(), "Keep Me      RND") << c.what;
        EXPECT_EQ(Values(patch), before) << c.what;
    }
    NL3Patch patch;
    EXPECT_FALSE(patch.Decode(nullptr, 261, true));
}

TEST(Codec, ReceivedNameStopsAtZeroByte) {
    Bytes message = FromHex(kInitMessageHex);
    // The length must be given: a view made from the literal alone would end at the zero byte, and
    // PutName would throw.
    PutName(message, std::string_view("Bass\0Lead Pad 1 ", 16));
    NL3Patch patch;
    ASSERT_TRUE(patch.Decode(message.data(), message.size(), true));
    EXPECT_EQ(patch.GetName(), "Bass");
    // What follows the cut is gone from the message too.
    const Bytes sent = Build(patch);
    EXPECT_EQ(Bytes(sent.begin() + 7, sent.begin() + 23), Bytes({'B', 'a', 's', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

struct NameCase {
    std::string typed;
    const char* field;  // the 16 characters in the message
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "name field " << c.field; }

class SetNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(SetNameCases, FillsTheNameField) {
    NL3Patch patch;
    // SetName takes up to 12 characters, stops at a zero byte, pads with spaces to 12 and adds a
    // space and RND, which makes 16.
    patch.SetName(GetParam().typed);
    EXPECT_EQ(patch.GetName(), GetParam().field);
    const Bytes message = Build(patch);
    EXPECT_EQ(std::string(message.begin() + 7, message.begin() + 23), GetParam().field);
    for (std::size_t i = 7; i < 23; ++i) EXPECT_TRUE(message[i] >= 0x20 && message[i] <= 0x7E);
}

// The limit of 12 counts characters, not bytes: twelve three-byte symbols give twelve question
// marks, and the exclamation mark after them is dropped. The two bytes C3 A9 give one mark, while
// 7F, 80 and FF give one each.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetNameCases,
    ::testing::Values(NameCase{"!Panic!", "!Panic!      RND"}, NameCase{"", "             RND"},
                      NameCase{"24/05/17-123", "24/05/17-123 RND"}, NameCase{"24/05/17-7", "24/05/17-7   RND"},
                      NameCase{"A very long name indeed", "A very long  RND"},
                      NameCase{std::string("Ab\0cd", 5), "Ab           RND"},
                      // bytes the 7-bit message cannot carry become '?', one per character
                      NameCase{"Tab\there", "Tab?here     RND"}, NameCase{"Caf\xC3\xA9 Bass", "Caf? Bass    RND"},
                      NameCase{"\x7F\x80\xFF", "???          RND"},
                      NameCase{"\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB"
                               "\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB\xE2\x99\xAB!",
                               "???????????? RND"}));
