#include "SoundPrint.h"

#include <iostream>

#include "ParamTable.h"
#include "Sound.h"

namespace {

const char* Label(int row) { return nl3::kRows[static_cast<std::size_t>(row)].name; }

}  // namespace

std::string JsonString(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20 || u >= 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            s += "\\u00";
            s += kDigits[u >> 4];
            s += kDigits[u & 0x0F];
        } else {
            s += c;
        }
    }
    return s + "\"";
}

std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return text;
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
        std::cout << "name\t" << Printable(sound.Name()) << '\n';
        for (int i = 0; i < nl3::kParamCount; ++i) std::cout << i << '\t' << Label(i) << '\t' << sound.Value(i) << '\n';
    }
}
