/*
 * Judges a received block in stages: length, stray status bytes, header and end byte, then the
 * checksum of the unpacked body. A failed stage ends the check, so fields filled by later stages
 * keep their defaults. Describe then turns the verdict into text, reading just the fields that
 * belong to that status.
 */
#include "PatchMessage.h"

#include <algorithm>

#include "PatchCodec.h"
#include "SysExText.h"

PatchCheckResult CheckPatchMessage(const unsigned char* data, std::size_t length) {
    PatchCheckResult result;
    // A null pointer counts as a wrong length. The exact length is what makes the fixed offsets
    // below safe to read: 41 bytes before the data, 219 of data, 1 at the end.
    if (data == nullptr || length != nl3::kMessageLength) {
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
    if (!std::equal(nl3::kSoundHeader.begin(), nl3::kSoundHeader.end(), data)) result.status = PatchCheck::BadHeader;
    if (data[length - 1] != 0xF7) result.status = PatchCheck::BadHeader;
    if (result.status != PatchCheck::Ok) return result;

    nl3::Body body{};
    // Gathering drops bit 7 of each packed byte, so a set bit would go unnoticed here; the loop
    // above has already ruled that out.
    nl3::GatherBody(data + nl3::kDataOffset, body);
    result.expectedChecksum = nl3::BodySum(body);
    result.foundChecksum = body.back();
    if (result.expectedChecksum != result.foundChecksum) result.status = PatchCheck::BadChecksum;
    return result;
}

std::string Describe(const PatchCheckResult& result, std::size_t length) {
    switch (result.status) {
    case PatchCheck::Ok:
        return "a valid sound";
    case PatchCheck::WrongLength:
        // The result doesn't hold the length, so the caller passes the one it gave to the check.
        return "wrong length: " + std::to_string(length) + " bytes, a sound is " +
               std::to_string(nl3::kMessageLength);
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
