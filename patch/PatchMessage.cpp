#include "PatchMessage.h"

#include "NL3Patch.h"
#include "SysExText.h"

namespace {

constexpr unsigned char kPatchHeader[] = {0xF0, 0x33, 0x7F, 0x09, 0x20, 0x04, 0x00};

// Body byte i gathered from the 7-bit data: body bit k sits in packed byte
// k / 7 at bit 6 - k % 7.
unsigned BodyByte(const unsigned char* packed, std::size_t i) {
    unsigned byte = 0;
    for (std::size_t k = i * 8; k < i * 8 + 8; ++k) byte = (byte << 1) | ((static_cast<unsigned>(packed[k / 7]) >> (6 - k % 7)) & 1u);
    return byte;
}

}  // namespace

PatchCheckResult CheckPatchMessage(const unsigned char* data, std::size_t length) {
    PatchCheckResult result;
    if (data == nullptr || length != NL3Patch::kMessageLength) {
        result.status = PatchCheck::WrongLength;
        return result;
    }
    // Judged before the header: a status byte in the header area is a damaged
    // transfer, and saying where it is helps more than "wrong header".
    for (std::size_t i = 1; i + 1 < length; ++i)
        if (data[i] >= 0x80) {
            result.status = PatchCheck::StatusByte;
            result.statusByteOffset = i;
            result.statusByte = data[i];
            return result;
        }
    for (std::size_t i = 0; i < sizeof kPatchHeader; ++i)
        if (data[i] != kPatchHeader[i]) result.status = PatchCheck::BadHeader;
    if (data[length - 1] != 0xF7) result.status = PatchCheck::BadHeader;
    if (result.status != PatchCheck::Ok) return result;

    const unsigned char* packed = data + NL3Patch::kDataOffset;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < NL3Patch::kBodyLength; ++i) sum += BodyByte(packed, i);
    result.expectedChecksum = static_cast<unsigned char>(sum & 0xFFu);
    result.foundChecksum = static_cast<unsigned char>(BodyByte(packed, NL3Patch::kBodyLength - 1));
    if (result.expectedChecksum != result.foundChecksum) result.status = PatchCheck::BadChecksum;
    return result;
}

std::string Describe(const PatchCheckResult& result, std::size_t length) {
    switch (result.status) {
    case PatchCheck::Ok:
        return "a valid sound";
    case PatchCheck::WrongLength:
        return "wrong length: " + std::to_string(length) + " bytes, a sound is " +
               std::to_string(NL3Patch::kMessageLength);
    case PatchCheck::StatusByte:
        return "byte " + std::to_string(result.statusByteOffset) + " is " + HexByte(result.statusByte) +
               ", but every byte between F0 and F7 must be below 0x80";
    case PatchCheck::BadHeader:
        return "not a Nord Lead 3 sound (wrong header)";
    case PatchCheck::BadChecksum:
        return "checksum failed: expected " + HexByte(result.expectedChecksum) + ", found " + HexByte(result.foundChecksum);
    }
    return {};
}
