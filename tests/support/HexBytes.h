#pragma once

#include <stdexcept>
#include <string_view>

#include "SysExText.h"

// "F0 33 7F" -> {0xF0, 0x33, 0x7F}, read as the tools read hex text; a test
// literal that does not read is a mistake in the test.
inline Bytes FromHex(std::string_view text) {
    Bytes bytes;
    if (const auto fault = ParseHex(text, bytes)) throw std::invalid_argument(Where(fault->position) + ": " + fault->problem);
    return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
