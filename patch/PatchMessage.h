#pragma once

#include <array>
#include <cstddef>
#include <string>

// Judging a received SysEx block before it is taken as a sound.

// Asks the synth for its current sound ("Dump One").
inline constexpr std::array<unsigned char, 8> kDumpRequest{0xF0, 0x33, 0x7F, 0x09, 0x30, 0x04, 0x00, 0xF7};

enum class PatchCheck {
    Ok,
    WrongLength,  // not 261 bytes
    StatusByte,   // a byte of 0x80 or above between F0 and F7
    BadHeader,    // not F0 33 7F 09 20 04 00 ... F7
    BadChecksum,  // body byte 190 is not the sum of body bytes 0..189
};

struct PatchCheckResult {
    PatchCheck status = PatchCheck::Ok;
    unsigned char expectedChecksum = 0;  // the sum of body bytes 0..189
    unsigned char foundChecksum = 0;     // body byte 190 as received
    std::size_t statusByteOffset = 0;    // StatusByte: the first such byte in the message
    unsigned char statusByte = 0;        // StatusByte: its value
};

PatchCheckResult CheckPatchMessage(const unsigned char* data, std::size_t length);

// One line for the user, e.g. "checksum failed: expected 0xE2, found 0xE3".
std::string Describe(const PatchCheckResult& result, std::size_t length);
