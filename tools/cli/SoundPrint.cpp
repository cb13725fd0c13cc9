/*
 * Turns a checked sound message back into a sound and prints it, either as tab-separated lines or
 * as one JSON object. Every name and label that goes into the JSON passes through one escaping
 * function, which copies well-formed UTF-8 whole and escapes other odd bytes singly. The
 * tab-separated form skips that escaping and prints the name in its printable form instead.
 */
#include "SoundPrint.h"

#include <iostream>

#include "ParamTable.h"
#include "Sound.h"

namespace {

const char* Label(int row) {
    return nl3::kRows[static_cast<std::size_t>(row)].name;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `p`,
// or 0.
std::size_t Utf8Length(const unsigned char* p, std::size_t left) {
    const auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
    // Lead bytes C0 and C1 are left out because they could only start overlong forms, so C0 80
    // gives 0. `left` is tested before the later bytes are read.
    if (left >= 2 && in(p[0], 0xC2, 0xDF) && in(p[1], 0x80, 0xBF)) return 2;
    // E0 needs A0 or more next, which shuts out overlong forms, and ED at most 9F, which shuts out
    // surrogates.
    if (left >= 3 && in(p[2], 0x80, 0xBF) &&
        ((p[0] == 0xE0 && in(p[1], 0xA0, 0xBF)) || (in(p[0], 0xE1, 0xEC) && in(p[1], 0x80, 0xBF)) ||
         (p[0] == 0xED && in(p[1], 0x80, 0x9F)) || (in(p[0], 0xEE, 0xEF) && in(p[1], 0x80, 0xBF))))
        return 3;
    // F0 needs 90 or more, again against overlong forms, and F4 at most 8F, which ends the range
    // at U+10FFFF.
    if (left >= 4 && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) &&
        ((p[0] == 0xF0 && in(p[1], 0x90, 0xBF)) || (in(p[0], 0xF1, 0xF3) && in(p[1], 0x80, 0xBF)) ||
         (p[0] == 0xF4 && in(p[1], 0x80, 0x8F))))
        return 4;
    return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string s = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char u = bytes[i];
        if (u == '"' || u == '\\') {
            s += '\\';
            s += static_cast<char>(u);
            ++i;
        } else if (const std::size_t n = u >= 0x80 ? Utf8Length(bytes + i, text.size() - i) : 0; n > 0) {
            s.append(text, i, n);  // a note typed in any language
            i += n;
        } else if (u < 0x20 || u >= 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            s += "\\u00";
            s += kDigits[u >> 4];
            s += kDigits[u & 0x0F];
            ++i;
        } else {
            s += static_cast<char>(u);
            ++i;
        }
    }
    return s + "\"";
}

void PrintSound(const std::vector<unsigned char>& message, bool json) {
    // Only checked sounds come here.
    const Sound sound = Sound::FromMessage(message.data(), message.size()).value();
    if (json) {
        std::cout << "{\"name\":" << JsonString(sound.Name()) << ",\"params\":[";
        for (int i = 0; i < nl3::kParamCount; ++i)
            std::cout << (i ? "," : "") << "{\"index\":" << i << ",\"label\":" << JsonString(Label(i))
                      << ",\"value\":" << sound.Value(i) << '}';
        std::cout << "]}\n";
    } else {
        std::cout << "name\t" << nl3::PrintableName(sound.NameField()) << '\n';
        for (int i = 0; i < nl3::kParamCount; ++i) std::cout << i << '\t' << Label(i) << '\t' << sound.Value(i) << '\n';
    }
}
