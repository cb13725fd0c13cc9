// Any bytes as a dump from the synth. Judging and decoding them must never
// fault; a refused dump changes nothing; the window's patch and the Sound
// value read the same bytes the same way; and what passes the judging
// decodes, and sent back (built, judged, decoded again) is the same sound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "NL3Patch.h"
#include "PatchMessage.h"
#include "Sound.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

// The last row reads back the message's checksum, which a rebuilt message
// recomputes over body bits that carry no value: it is left out.
bool SameSound(Sound a, const Sound& b) {
    constexpr int kChecksumRow = nl3::kParamCount - 1;
    a.SetValue(kChecksumRow, b.Value(kChecksumRow));
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and kept from input to input, so a refused dump is checked
    // against whatever an earlier one left.
    static NL3Patch patch;

    const PatchCheckResult check = CheckPatchMessage(data, size);
    const Sound before = patch.ToSound();
    const bool decoded = patch.Decode(data, size, true);
    const std::optional<Sound> sound = Sound::FromMessage(data, size);
    Require(decoded == sound.has_value());
    if (!decoded) Require(patch.ToSound() == before);
    if (check.status == PatchCheck::Ok) Require(decoded);
    if (decoded) {
        Require(patch.ToSound() == *sound);
        const Sound::Message message = sound->ToMessage();
        Require(std::memcmp(patch.BuildMessage(), message.data(), message.size()) == 0);
        Require(CheckPatchMessage(message.data(), message.size()).status == PatchCheck::Ok);
        const std::optional<Sound> back = Sound::FromMessage(message.data(), message.size());
        Require(back && SameSound(*back, *sound));
    }
    // The data alone, without name and frame.
    patch.Decode(data, size, false);
    return 0;
}
