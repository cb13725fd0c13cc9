// Any bytes as the contents of a file of sounds. Reading must never fault;
// a refusal is one line; what is taken is all sounds, and the tool's own
// output of them (hex lines, or raw SysEx) reads back as the same sounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "SoundFile.h"
#include "PatchMessage.h"
#include "SysExText.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Bytes> messages;
    std::string error;
    if (!ParsePatchData(std::span(data, size), messages, error)) {
        Require(!error.empty() && error.find('\n') == std::string::npos && messages.empty());
        return 0;
    }
    Require(!messages.empty());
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
