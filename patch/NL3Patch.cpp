#include "NL3Patch.h"

#include <cstring>

#include "InitialPatch.h"
#include "ParamTable.h"
#include "Random.h"

namespace {

constexpr unsigned char kHeader[NL3Patch::kDataOffset] = {
    0xF0, 0x33, 0x7F, 0x09, 0x20, 0x04, 0x00,
    'I', 'n', 'i', 't', ' ', 'P', 'a', 't', 'c', 'h', ' ', ' ', ' ', ' ', ' ', ' ',
    0x0D,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x78,
};
constexpr unsigned char kEndOfExclusive = 0xF7;
constexpr std::size_t kChecksumByte = NL3Patch::kBodyLength - 1;

static_assert(NL3Patch::kParamCount == nl3::kParamCount);
static_assert(NL3Patch::kBodyLength == nl3::kBodyBytes);
static_assert(NL3Patch::kPackedLength == (nl3::kBodyBits + 6) / 7);
static_assert(NL3Patch::kDataOffset + NL3Patch::kPackedLength + 1 == NL3Patch::kMessageLength);
static_assert(nl3::kInitialPacked.size() == NL3Patch::kPackedLength);

unsigned char BodySum(const unsigned char* body) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kChecksumByte; ++i) sum += body[i];
    return static_cast<unsigned char>(sum & 0xFFu);
}

// A character is one byte of printable ASCII, or a whole UTF-8 sequence (lead
// byte plus continuation bytes), which the 7-bit name field cannot carry.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t n = 1;
    if (static_cast<unsigned char>(text[at]) >= 0xC0)
        while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0u) == 0x80u) ++n;
    return n;
}

}  // namespace

NL3Patch::NL3Patch() : NL3Patch(std::time(nullptr)) {}

NL3Patch::NL3Patch(std::time_t now) {
    // Rows start empty (PatchParam's defaults); the generator is seeded from
    // the calendar time and its first number thrown away.
    SeedRandom(static_cast<std::uint32_t>(now));
    NextRandom();

    std::memcpy(m_message, kHeader, sizeof kHeader);
    m_message[kMessageLength - 1] = kEndOfExclusive;

    int* const markerSlot[] = {
        nullptr,
        &m_wheelMorphFirst, &m_wheelMorphLast,
        &m_atMorphFirst, &m_atMorphLast,
        &m_velMorphFirst, &m_velMorphLast,
        &m_kbdMorphFirst, &m_kbdMorphLast,
        &m_ampReleaseIndex, &m_outputLevelIndex,
        &m_panicZeroRows[0], &m_panicZeroRows[1], &m_panicZeroRows[2], &m_panicZeroRows[3],
    };
    int added = 0;
    for (const nl3::RowDef& def : nl3::kRows) {
        if (def.marker != nl3::Marker::None) *markerSlot[static_cast<int>(def.marker)] = added;
        PatchParam& p = m_params[added];
        p.name = def.name;
        p.description = def.description;
        p.value = &m_values[added];
        p.bitWidth = def.bitWidth;
        p.shift = def.shift;
        p.minValue = def.minValue;
        p.maxValue = def.maxValue;
        p.centre = def.centre;
        p.centred = def.centred;
        ++added;
    }

    Decode(nl3::kInitialPacked.data(), nl3::kInitialPacked.size(), false);
}

NL3Patch::~NL3Patch() = default;

PatchParam* NL3Patch::GetParam(int index) {
    return &m_params[(index >= 0 && index < kParamCount) ? index : 0];
}

const PatchParam* NL3Patch::GetParam(int index) const {
    return &m_params[(index >= 0 && index < kParamCount) ? index : 0];
}

void NL3Patch::ResetCursors() {
    m_bodyByte = m_bodyBit = m_packedByte = m_packedBit = 0;
}

void NL3Patch::WriteBodyBit(int bit) {
    if (bit) m_body[m_bodyByte] = static_cast<unsigned char>(m_body[m_bodyByte] | (0x80u >> m_bodyBit));
    if (++m_bodyBit == 8) {
        m_bodyBit = 0;
        ++m_bodyByte;
    }
}

int NL3Patch::ReadBodyBit() {
    const int bit = (m_body[m_bodyByte] >> (7 - m_bodyBit)) & 1;
    if (++m_bodyBit == 8) {
        m_bodyBit = 0;
        ++m_bodyByte;
    }
    return bit;
}

void NL3Patch::WritePackedBit(int bit) {
    if (bit) m_packed[m_packedByte] = static_cast<unsigned char>(m_packed[m_packedByte] | (0x40u >> m_packedBit));
    if (++m_packedBit == 7) {
        m_packedBit = 0;
        ++m_packedByte;
    }
}

int NL3Patch::ReadPackedBit() {
    const int bit = (m_packed[m_packedByte] >> (6 - m_packedBit)) & 1;
    if (++m_packedBit == 7) {
        m_packedBit = 0;
        ++m_packedByte;
    }
    return bit;
}

void NL3Patch::WriteBodyBits(std::int32_t value, int count) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = count - 1; i >= 0; --i) WriteBodyBit(static_cast<int>((bits >> i) & 1u));
}

void NL3Patch::ReadBodyBits(std::int32_t* target, int count) {
    *target = 0;
    for (int i = 0; i < count; ++i) *target = (*target << 1) + ReadBodyBit();
}

const unsigned char* NL3Patch::EncodeBody() {
    std::memset(m_packed, 0, sizeof m_packed);
    std::memset(m_body, 0, sizeof m_body);
    ResetCursors();
    for (const PatchParam& p : m_params)
        WriteBodyBits(static_cast<std::int32_t>(static_cast<std::uint32_t>(*p.value) << p.shift), p.bitWidth);

    // The checksum row's field is overwritten by the real checksum.
    m_body[kChecksumByte] = 0;
    m_body[kChecksumByte] = BodySum(m_body);

    ResetCursors();
    for (int k = 0; k < nl3::kBodyBits; ++k) WritePackedBit(ReadBodyBit());
    return m_packed;
}

const unsigned char* NL3Patch::BuildMessage() {
    std::memcpy(m_message + kDataOffset, EncodeBody(), kPackedLength);
    return m_message;
}

bool NL3Patch::Decode(const unsigned char* src, std::size_t length, bool fullMessage) {
    const std::size_t needed = fullMessage ? kMessageLength : kPackedLength;
    if (src == nullptr || length < needed) return false;

    std::memcpy(m_packed, src + (fullMessage ? kDataOffset : 0), kPackedLength);
    std::memset(m_body, 0, sizeof m_body);
    ResetCursors();
    // Bit 7 of each packed byte and the low five bits of the last one carry
    // nothing and are never read.
    for (int k = 0; k < nl3::kBodyBits; ++k) WriteBodyBit(ReadPackedBit());

    // Judge the checksum before anything of the patch changes, so that a
    // damaged dump leaves name and values as they were.
    if (BodySum(m_body) != m_body[kChecksumByte]) return false;

    if (fullMessage) {
        std::size_t i = 0;
        for (; i < kNameLength && src[kNameOffset + i] != 0; ++i) m_message[kNameOffset + i] = src[kNameOffset + i];
        for (; i < kNameLength; ++i) m_message[kNameOffset + i] = 0;
    }

    m_bodyByte = m_bodyBit = 0;
    for (PatchParam& p : m_params) {
        ReadBodyBits(p.value, p.bitWidth);
        *p.value >>= p.shift;
        if (p.minValue < 0 && *p.value > p.maxValue) *p.value -= p.maxValue - p.minValue + 1;
    }
    return true;
}

void NL3Patch::SetName(std::string_view text) {
    std::size_t out = 0;
    for (std::size_t at = 0; at < text.size() && out < kTypedNameLength && text[at] != '\0';) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t len = CharacterLength(text, at);
        m_message[kNameOffset + out++] = (c >= 0x20 && c <= 0x7E) ? c : '?';
        at += len;
    }
    for (; out < kTypedNameLength; ++out) m_message[kNameOffset + out] = ' ';
    std::memcpy(m_message + kNameOffset + kTypedNameLength, " RND", 4);
}

std::string NL3Patch::GetName() const {
    std::string name;
    for (std::size_t i = 0; i < kNameLength && m_message[kNameOffset + i] != 0; ++i)
        name.push_back(static_cast<char>(m_message[kNameOffset + i]));
    return name;
}
