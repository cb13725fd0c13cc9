#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// SysEx as text and as a byte stream: the hex lines the tools print and read
// back, and cutting a stream (a .syx file) into its F0 ... F7 messages.

using Bytes = std::vector<unsigned char>;

// Uppercase hex bytes separated by single blanks: "F0 33 7F".
std::string HexLine(std::span<const unsigned char> bytes);

struct TextPosition {
    std::size_t line = 1;    // from 1
    std::size_t column = 1;  // from 1, in bytes
};

// "line 3, column 14"
std::string Where(TextPosition position);

struct HexFault {
    TextPosition position;
    std::string problem;  // e.g. "'G' is not a hex digit"
};

// Reads hex text: runs of hex digits, two to a byte ("F0 33" or "F033"),
// separated by blanks, tabs and line ends. Stops at the first fault.
std::optional<HexFault> ParseHex(std::string_view text, Bytes& bytes);

// Where the byte at `index` of what ParseHex read from `text` stands in it.
TextPosition HexBytePosition(std::string_view text, std::size_t index);

// "0xE2"
std::string HexByte(unsigned char b);
// A hex digit's value (either case), else -1; and the blanks hex text may
// hold between bytes.
int HexDigit(unsigned char c);
bool IsBlank(unsigned char c);

// A byte as a message shows it: 'G' when printable ASCII, else 0x07.
std::string ByteText(unsigned char c);

struct SysExBlock {
    std::size_t offset = 0;  // of its F0
    std::size_t length = 0;  // F0 to F7, both included
};

enum class SysExFault {
    None,
    StrayByte,     // a byte outside every message
    Interrupted,   // a new F0 before the message's F7
    Unterminated,  // the stream ends before the message's F7
};

struct SysExSplit {
    std::vector<SysExBlock> blocks;  // the complete messages before any fault
    SysExFault fault = SysExFault::None;
    std::size_t blockOffset = 0;  // Interrupted, Unterminated: where the cut message starts
    std::size_t faultOffset = 0;  // StrayByte: that byte; Interrupted: the new F0
};

// Cuts a stream into its messages. Every byte must belong to one: a stray
// byte, or a message without its F7, is a fault, not something to skip.
SysExSplit SplitSysEx(std::span<const unsigned char> bytes);
