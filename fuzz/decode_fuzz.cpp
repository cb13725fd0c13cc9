// Any bytes as a dump from the synth. Judging and decoding them must never
// fault; a refused dump changes nothing; what passes the judging decodes,
// and sending it back (build, judge, decode again) gives the same sound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NL3Patch.h"
#include "PatchMessage.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

// The last row reads back the message's checksum, which a rebuilt message
// recomputes over body bits that carry no value: it is left out.
std::vector<std::int32_t> Values(const NL3Patch& patch) {
    std::vector<std::int32_t> values;
    for (int i = 0; i + 1 < patch.GetParamCount(); ++i) values.push_back(*patch.GetParam(i)->value);
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once: building a patch reseeds the generator, which has no part here.
    static NL3Patch patch(0);
    static NL3Patch back(0);

    const PatchCheckResult check = CheckPatchMessage(data, size);
    const std::vector<std::int32_t> before = Values(patch);
    const std::string nameBefore = patch.GetName();
    const bool decoded = patch.Decode(data, size, true);
    if (!decoded) Require(Values(patch) == before && patch.GetName() == nameBefore);
    if (check.status == PatchCheck::Ok) {
        Require(decoded);
        const unsigned char* message = patch.BuildMessage();
        Require(CheckPatchMessage(message, patch.GetMessageLength()).status == PatchCheck::Ok);
        Require(back.Decode(message, patch.GetMessageLength(), true));
        Require(Values(back) == Values(patch) && back.GetName() == patch.GetName());
    }
    // The data alone, as Panic and the tests hand it over.
    patch.Decode(data, size, false);
    return 0;
}
