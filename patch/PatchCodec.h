// The bit packing of a Nord Lead 3 sound: 234 values in a 191-byte body whose
// last byte is a checksum, spread seven bits to a byte so that every data
// byte of the SysEx message stays below 0x80. Shared by NL3Patch and Sound;
// nothing here touches the random generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ParamTable.h"

namespace nl3 {

using Values = std::array<std::int32_t, kParamCount>;

inline constexpr std::size_t kMessageLength = 261;
inline constexpr std::size_t kPackedBytes = (kBodyBits + 6) / 7;
inline constexpr std::size_t kNameOffset = 7;
inline constexpr std::size_t kNameLength = 16;
inline constexpr std::size_t kTypedNameLength = 12;
inline constexpr std::size_t kDataOffset = 41;

static_assert(kDataOffset + kPackedBytes + 1 == kMessageLength);

// What every sound message starts with: SysEx, Clavia, any device, Nord
// Lead 3, a sound dump into the edit buffer.
inline constexpr std::array<unsigned char, kNameOffset> kSoundHeader{0xF0, 0x33, 0x7F, 0x09, 0x20, 0x04, 0x00};

using Body = std::array<unsigned char, kBodyBytes>;
using Packed = std::array<unsigned char, kPackedBytes>;
using NameField = std::array<unsigned char, kNameLength>;

// Writes every value by its low bits, shifted into its field, replaces the
// checksum row's field by the sum of body bytes 0..189, and spreads the body
// over the 7-bit data.
void EncodeBody(const Values& values, Body& body, Packed& packed);

// The body that 219 bytes of 7-bit data carry, unjudged.
void GatherBody(const unsigned char* packed, Body& body);
// The checksum the body should carry in its last byte: the sum of bytes 0..189.
unsigned char BodySum(const Body& body);

enum class DecodeStatus { Ok, EightBitByte, BadChecksum };

// Reads 219 bytes of 7-bit data. `body` receives the gathered body whatever
// the verdict; `values` change only when the data is whole: no byte with bit
// 7 set (a MIDI status byte can never sit inside a SysEx message) and a
// checksum that holds. Morph fields read as two's complement.
DecodeStatus DecodeBody(const unsigned char* packed, Body& body, Values& values);

// True when every byte is below 0x80.
bool SevenBit(const unsigned char* data, std::size_t length);

// Up to 12 characters, padded with blanks, then " RND". A character outside
// printable ASCII becomes '?' (a UTF-8 sequence counts as one character), so
// the field stays 7-bit.
void WriteName(NameField& field, std::string_view text);
// All 16 characters as typed, padded with blanks; the same character rule.
// For names that are sent back as they are (a sound named on the synth).
void WriteFullName(NameField& field, std::string_view text);
// A received name: copied up to its first zero byte, zeros after it.
void CopyReceivedName(NameField& field, const unsigned char* src);
// The name up to its first zero byte, at most 16 characters.
std::string ReadName(const NameField& field);
// ReadName for a terminal or a list: a received name may hold control
// characters, so anything outside printable ASCII shows as '?'.
std::string PrintableName(const NameField& field);

}  // namespace nl3
