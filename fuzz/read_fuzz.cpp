// Any bytes as the contents of a file of sounds. Reading must never fault;
// a refusal is one line; what is taken is all sounds, and the tool's own
// output of them (hex lines, or raw SysEx) reads back as the same sounds.
// The streaming scan (Open, Import) gives the same in any pieces, and takes
// exactly those sounds, with nothing skipped, from a file the strict reader
// accepts.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SoundFile.h"
#include "SoundScan.h"
#include "PatchMessage.h"
#include "SysExText.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

struct Scanned {
    std::vector<Bytes> sounds;
    std::vector<std::uint64_t> offsets;
    std::vector<std::string> skips;
    std::optional<SoundFormat> format;
    bool operator==(const Scanned&) const = default;
};

Scanned Scan(std::span<const std::uint8_t> data, std::size_t piece) {
    Scanned out;
    SoundScanner scanner([&](std::uint64_t offset, const Sound::Message& m) {
        out.sounds.emplace_back(m.begin(), m.end());
        out.offsets.push_back(offset);
        return true;
    });
    for (std::size_t at = 0; at < data.size(); at += piece)
        scanner.Feed(data.subspan(at, std::min(piece, data.size() - at)));
    scanner.Finish();
    for (const ScanSkip& skip : scanner.Skipped())
        out.skips.push_back(std::to_string(skip.offset) + ": " + skip.reason);
    out.format = scanner.Format();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const Scanned whole = Scan(input, std::max<std::size_t>(size, 1));
    Require(whole == Scan(input, size > 0 ? data[0] % 13 + 1 : 1));
    Require(whole.format.has_value());
    for (std::size_t i = 0; i < whole.sounds.size(); ++i) {
        Require(CheckPatchMessage(whole.sounds[i].data(), whole.sounds[i].size()).status == PatchCheck::Ok);
        Require(whole.offsets[i] < size);
    }

    std::vector<Bytes> messages;
    std::string error;
    if (!ParsePatchData(input, messages, error)) {
        Require(!error.empty() && error.find('\n') == std::string::npos && messages.empty());
        return 0;
    }
    Require(!messages.empty());
    Require(whole.sounds == messages && whole.skips.empty());
    std::string text;
    Bytes raw;
    for (const Bytes& m : messages) {
        Require(CheckPatchMessage(m.data(), m.size()).status == PatchCheck::Ok);
        text += HexLine(m) + "\n";
        raw.insert(raw.end(), m.begin(), m.end());
    }
    std::vector<Bytes> again;
    Require(ParsePatchData(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()), again, error));
    Require(again == messages);
    again.clear();
    Require(ParsePatchData(raw, again, error));
    Require(again == messages);
    return 0;
}
