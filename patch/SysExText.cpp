/*
 * Converts between bytes and hex text and cuts a byte stream into SysEx messages. ParseHex and
 * HexBytePosition share one walker, WalkHex, so a byte index counted by one leads to the same
 * place in the text for the other. The parsers stop at the first fault and return it as a value,
 * with a position or offset from which the caller words its message.
 */
#include "SysExText.h"

namespace {

constexpr unsigned char kStart = 0xF0;
constexpr unsigned char kEnd = 0xF7;
constexpr char kDigits[] = "0123456789ABCDEF";


// Walks hex text run by run; `onByte` gets each byte with the position of its
// first digit. Returns the first fault, if any.
template <typename OnByte>
std::optional<HexFault> WalkHex(std::string_view text, OnByte&& onByte) {
    TextPosition at;
    std::size_t i = 0;
    // Moves one byte on and keeps line and column in step; i must be below text.size().
    const auto advance = [&] {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
        ++i;
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsBlank(c)) {
            advance();
            continue;
        }
        const std::size_t runStart = i;
        const TextPosition runAt = at;
        while (i < text.size() && HexDigit(static_cast<unsigned char>(text[i])) >= 0) advance();
        // The whole run is read before its bytes are handed over, so a faulty run yields none: in
        // 'F0 33G' onByte gets F0 but not 33.
        if (i < text.size() && !IsBlank(static_cast<unsigned char>(text[i])))
            return HexFault{at, ByteText(static_cast<unsigned char>(text[i])) + " is not a hex digit"};
        const std::size_t digits = i - runStart;
        if (digits % 2 != 0) {
            constexpr std::size_t kShown = 12;
            const std::string_view run = text.substr(runStart, digits);
            const std::string shown =
                run.size() > kShown ? std::string(run.substr(0, kShown)) + "..." : std::string(run);
            return HexFault{runAt, "odd number of hex digits in '" + shown + "'"};
        }
        // A run holds no line end, so its bytes stand two columns apart on one line: 'F033' at
        // column 4 gives columns 4 and 6.
        TextPosition byteAt = runAt;
        for (std::size_t k = runStart; k < i; k += 2) {
            onByte(static_cast<unsigned char>(HexDigit(static_cast<unsigned char>(text[k])) * 16 +
                                              HexDigit(static_cast<unsigned char>(text[k + 1]))),
                   byteAt);
            byteAt.column += 2;
        }
    }
    return std::nullopt;
}

}  // namespace

int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string HexLine(std::span<const unsigned char> bytes) {
    std::string line;
    line.reserve(bytes.size() * 3);
    for (const unsigned char b : bytes) {
        if (!line.empty()) line.push_back(' ');
        line.push_back(kDigits[b >> 4]);
        line.push_back(kDigits[b & 0x0F]);
    }
    return line;
}

std::string Where(TextPosition position) {
    return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

std::string HexByte(unsigned char b) { return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0x0F]; }

std::string ByteText(unsigned char c) {
    // Both bounds are left out: a blank is shown as 0x20 and DEL as 0x7F, since neither can be
    // seen between quotes.
    if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    return HexByte(c);
}

std::optional<HexFault> ParseHex(std::string_view text, Bytes& bytes) {
    Bytes parsed;
    // A line of hex is three characters a byte.
    parsed.reserve(text.size() / 3 + 1);
    const std::optional<HexFault> fault = WalkHex(text, [&](unsigned char b, TextPosition) { parsed.push_back(b); });
    // On a fault the caller's bytes stay as they were.
    if (!fault) bytes = std::move(parsed);
    return fault;
}

TextPosition HexBytePosition(std::string_view text, std::size_t index) {
    std::size_t count = 0;
    std::optional<TextPosition> found;
    WalkHex(text, [&](unsigned char, TextPosition at) {
        if (count++ == index && !found) found = at;
    });
    return found.value_or(TextPosition{});
}

SysExSplit SplitSysEx(std::span<const unsigned char> bytes) {
    SysExSplit split;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != kStart) {
            split.fault = SysExFault::StrayByte;
            split.faultOffset = i;
            return split;
        }
        std::size_t j = i + 1;
        while (j < bytes.size() && bytes[j] != kEnd && bytes[j] != kStart) ++j;
        // The end is tested first because bytes[j] does not exist there.
        if (j == bytes.size() || bytes[j] == kStart) {
            split.fault = j == bytes.size() ? SysExFault::Unterminated : SysExFault::Interrupted;
            split.blockOffset = i;
            split.faultOffset = j;
            return split;
        }
        // Both ends count: F0 at 0 and F7 at 260 make a length of 261, and the next message must
        // begin at 261.
        split.blocks.push_back({i, j - i + 1});
        i = j + 1;
    }
    return split;
}
