/*
 * Turns the bytes of a patch file into a list of checked SysEx messages, and writes such a list
 * back. Reading goes in stages: the format is detected, hex text is decoded to bytes, the byte
 * stream is cut into messages, and each message is checked. The first fault ends the work with one
 * line of text. The caller's list changes only when all stages succeed, so a failed read leaves it
 * as it was.
 */
#include "SoundFile.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "PatchMessage.h"
#include "SoundScan.h"

bool ParsePatchData(std::span<const unsigned char> content, std::vector<Bytes>& messages, std::string& error) {
    if (content.empty()) {
        error = "no SysEx message (F0 ... F7) in it";
        return false;
    }
    const SoundFormat format = DetectFormat(content.first(std::min(content.size(), kDetectBytes)));
    if (format == SoundFormat::Neither) {
        error = "not a .syx or hex file";
        return false;
    }
    const bool raw = format == SoundFormat::Raw;
    const std::string_view text = raw ? std::string_view()
                                      : std::string_view(reinterpret_cast<const char*>(content.data()), content.size());
    Bytes parsed;
    if (!raw) {
        if (const std::optional<HexFault> fault = ParseHex(text, parsed)) {
            error = Where(fault->position) + ": " + fault->problem;
            return false;
        }
    }
    const std::span<const unsigned char> stream = raw ? content : std::span<const unsigned char>(parsed);
    // Offsets below count decoded bytes. For hex text they must be turned back into a place in the
    // text, which walks it again from the start, so this is called only to word a fault.
    const auto at = [&](std::size_t offset) {
        return raw ? "byte " + std::to_string(offset) : Where(HexBytePosition(text, offset));
    };

    const SysExSplit split = SplitSysEx(stream);
    // The cut message comes after the complete ones: with two blocks before the fault it is
    // message 3.
    const std::string message = "message " + std::to_string(split.blocks.size() + 1);
    switch (split.fault) {
    case SysExFault::None:
        break;
    case SysExFault::StrayByte: {
        // In hex text the user sees digits, not the character, so byte 0x47 is named 0x47 there
        // and 'G' in a raw file.
        const unsigned char stray = stream[split.faultOffset];
        error = at(split.faultOffset) + ": " + (raw ? ByteText(stray) : HexByte(stray)) +
                " outside any SysEx message (F0 ... F7)";
        return false;
    }
    case SysExFault::Interrupted:
        error = message + " at " + at(split.blockOffset) + " has no F7: a new message starts at " +
                at(split.faultOffset);
        return false;
    case SysExFault::Unterminated:
        error = message + " at " + at(split.blockOffset) + " has no F7: the input ends after " +
                std::to_string(split.faultOffset - split.blockOffset) + " of its bytes";
        return false;
    }
    // Blank hex text gets here: it parses to no bytes and splits without a fault.
    if (split.blocks.empty()) {
        error = "no SysEx message (F0 ... F7) in it";
        return false;
    }

    for (std::size_t i = 0; i < split.blocks.size(); ++i) {
        const std::span<const unsigned char> block = stream.subspan(split.blocks[i].offset, split.blocks[i].length);
        const PatchCheckResult check = CheckPatchMessage(block.data(), block.size());
        if (check.status == PatchCheck::Ok) continue;
        error = "message " + std::to_string(i + 1) + " at " + at(split.blocks[i].offset) + ": " +
                Describe(check, block.size());
        // statusByteOffset counts from the message's F0, so the block's offset is added before the
        // place is looked up: byte 5 of a message at 261 is byte 266 of the stream.
        if (check.status == PatchCheck::StatusByte)
            error += " (at " + at(split.blocks[i].offset + check.statusByteOffset) + ")";
        // What a foreign message is tells the user where it came from.
        if (check.status == PatchCheck::WrongLength || check.status == PatchCheck::BadHeader) {
            constexpr std::size_t kShown = 8;
            error += "; it begins " + HexLine(block.first(std::min(kShown, block.size()))) +
                     (block.size() > kShown ? " ..." : "");
        }
        return false;
    }
    std::vector<Bytes> found;
    found.reserve(split.blocks.size());
    for (const SysExBlock& b : split.blocks)
        found.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(b.offset),
                           stream.begin() + static_cast<std::ptrdiff_t>(b.offset + b.length));
    messages = std::move(found);
    return true;
}

bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error) {
    ReadError fault;
    const std::optional<Bytes> content = ReadWholeFile(path, kMaxInputBytes, fault);
    if (!content) {
        error = fault.Message();
        return false;
    }
    if (!ParsePatchData(*content, messages, error)) {
        error = SourceName(path) + ": " + error;
        return false;
    }
    return true;
}

WriteResult WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, const WriteOptions& options) {
    Bytes bytes;
    // The messages are joined with nothing between them; F0 and F7 mark where each begins and
    // ends.
    for (const Bytes& m : messages) bytes.insert(bytes.end(), m.begin(), m.end());
    return WriteFileBytes(path, bytes, options);
}

bool WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, std::string& error) {
    // The WriteOptions argument selects the overload above; passing the error string instead would
    // call this function again.
    const WriteResult written = WriteSyxFile(path, messages, WriteOptions{});
    if (!written) error = written.Message();
    return written.ok();
}
