#include "PatchCodec.h"

namespace nl3 {

namespace {

constexpr std::size_t kChecksumByte = kBodyBytes - 1;

// Bit cursors over byte arrays with `width` bits a byte, most significant
// first: 8 for the body, 7 for the packed data (whose bit 7 is never used).
template <int width>
class BitPosition {
protected:
    void Advance() {
        if (++m_bit == width) {
            m_bit = 0;
            ++m_byte;
        }
    }
    unsigned Mask() const { return 1u << (width - 1 - m_bit); }

    std::size_t m_byte = 0;
    int m_bit = 0;
};

template <int width>
class BitWriter : BitPosition<width> {
public:
    explicit BitWriter(unsigned char* bytes) : m_bytes(bytes) {}

    void WriteBit(unsigned bit) {
        if (bit != 0) m_bytes[this->m_byte] = static_cast<unsigned char>(m_bytes[this->m_byte] | this->Mask());
        this->Advance();
    }

    // The low `count` bits of `value`, most significant first.
    void WriteBits(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) WriteBit((value >> i) & 1u);
    }

private:
    unsigned char* m_bytes;
};

template <int width>
class BitReader : BitPosition<width> {
public:
    explicit BitReader(const unsigned char* bytes) : m_bytes(bytes) {}

    unsigned ReadBit() {
        const unsigned bit = (m_bytes[this->m_byte] & this->Mask()) != 0 ? 1u : 0u;
        this->Advance();
        return bit;
    }

private:
    const unsigned char* m_bytes;
};

// A character is one byte of printable ASCII, or a whole UTF-8 sequence (lead
// byte plus continuation bytes), which the 7-bit name field cannot carry.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t n = 1;
    if (static_cast<unsigned char>(text[at]) >= 0xC0)
        while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0u) == 0x80u) ++n;
    return n;
}

}  // namespace

void EncodeBody(const Values& values, Body& body, Packed& packed) {
    body.fill(0);
    packed.fill(0);
    BitWriter<8> out(body.data());
    for (std::size_t i = 0; i < kRows.size(); ++i)
        out.WriteBits(static_cast<std::uint32_t>(values[i]) << kRows[i].shift, kRows[i].bitWidth);

    // The checksum row's field is overwritten by the real checksum.
    body[kChecksumByte] = 0;
    body[kChecksumByte] = BodySum(body);

    BitReader<8> from(body.data());
    BitWriter<7> to(packed.data());
    for (int k = 0; k < kBodyBits; ++k) to.WriteBit(from.ReadBit());
}

unsigned char BodySum(const Body& body) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kChecksumByte; ++i) sum += body[i];
    return static_cast<unsigned char>(sum & 0xFFu);
}

void GatherBody(const unsigned char* packed, Body& body) {
    // Seven bits in, eight out, most significant first, through an
    // accumulator rather than bit by bit: the library reads a million
    // sounds this way. Bit 7 of a packed byte is never read, nor the low
    // five bits of the last one.
    std::uint32_t held = 0;
    int bits = 0;
    std::size_t in = 0;
    for (unsigned char& out : body) {
        while (bits < 8) {
            held = (held << 7) | (packed[in++] & 0x7Fu);
            bits += 7;
        }
        bits -= 8;
        out = static_cast<unsigned char>(held >> bits);
        held &= (1u << bits) - 1;
    }
}

DecodeStatus DecodeBody(const unsigned char* packed, Body& body, Values& values) {
    GatherBody(packed, body);
    if (!SevenBit(packed, kPackedBytes)) return DecodeStatus::EightBitByte;
    // Judged before anything changes, so that a damaged dump leaves the
    // values as they were.
    if (BodySum(body) != body[kChecksumByte]) return DecodeStatus::BadChecksum;

    // Fields of up to 16 bits, read through an accumulator a byte at a time.
    std::uint32_t held = 0;
    int bits = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const RowDef& row = kRows[i];
        while (bits < row.bitWidth) {
            held = (held << 8) | body[next++];
            bits += 8;
        }
        bits -= row.bitWidth;
        const std::uint32_t field = held >> bits;
        held &= (1u << bits) - 1;
        auto value = static_cast<std::int32_t>(field >> row.shift);
        if (row.minValue < 0 && value > row.maxValue) value -= row.maxValue - row.minValue + 1;
        values[i] = value;
    }
    return DecodeStatus::Ok;
}

bool SevenBit(const unsigned char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (data[i] >= 0x80) return false;
    return true;
}

namespace {

// The first `length` characters of `text` into the field, each printable
// ASCII or '?', padded with blanks.
void WriteCharacters(NameField& field, std::string_view text, std::size_t length) {
    std::size_t out = 0;
    for (std::size_t at = 0; at < text.size() && out < length && text[at] != '\0';) {
        const auto c = static_cast<unsigned char>(text[at]);
        field[out++] = (c >= 0x20 && c <= 0x7E) ? c : '?';
        at += CharacterLength(text, at);
    }
    for (; out < length; ++out) field[out] = ' ';
}

}  // namespace

void WriteFullName(NameField& field, std::string_view text) { WriteCharacters(field, text, kNameLength); }

void WriteName(NameField& field, std::string_view text) {
    WriteCharacters(field, text, kTypedNameLength);
    constexpr std::string_view kSuffix = " RND";
    for (std::size_t i = 0; i < kSuffix.size(); ++i) field[kTypedNameLength + i] = static_cast<unsigned char>(kSuffix[i]);
}

void CopyReceivedName(NameField& field, const unsigned char* src) {
    std::size_t i = 0;
    for (; i < kNameLength && src[i] != 0; ++i) field[i] = src[i];
    for (; i < kNameLength; ++i) field[i] = 0;
}

std::string ReadName(const NameField& field) {
    std::string name;
    for (std::size_t i = 0; i < kNameLength && field[i] != 0; ++i) name.push_back(static_cast<char>(field[i]));
    return name;
}

std::string PrintableName(const NameField& field) {
    std::string name = ReadName(field);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return name;
}

}  // namespace nl3
