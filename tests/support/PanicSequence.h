#pragma once

#include <vector>

#include "PatchBytes.h"
#include "PatchMessage.h"
#include "Randomize.h"

// What the synth gets from one Panic when it answers with `sound`: the
// request, the quiet copy, notes 1 to 50 on and off, and its sound back.
inline std::vector<Bytes> PanicSequence(const Bytes& sound) {
    std::vector<Bytes> messages{Bytes(kDumpRequest.begin(), kDumpRequest.end())};
    messages.push_back(Build(ApplyPanic(Sound::FromMessage(sound.data(), sound.size()).value())));
    for (int note = 1; note <= 50; ++note) messages.push_back({0x90, static_cast<unsigned char>(note), 0x01});
    for (int note = 1; note <= 50; ++note) messages.push_back({0x80, static_cast<unsigned char>(note), 0x00});
    messages.push_back(sound);
    return messages;
}
