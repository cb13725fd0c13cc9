#pragma once

#include <vector>

#include "HexBytes.h"
#include "NL3Patch.h"
#include "Sound.h"

// The message a patch would send, as bytes.
inline Bytes Build(NL3Patch& patch) {
    const unsigned char* m = patch.BuildMessage();
    return Bytes(m, m + patch.GetMessageLength());
}

inline Bytes Build(const Sound& sound) { return MessageBytes(sound); }

// Every row's value, in row order.
inline std::vector<int> Values(const NL3Patch& patch) {
    std::vector<int> v;
    for (int i = 0; i < patch.GetParamCount(); ++i) v.push_back(*patch.GetParam(i)->value);
    return v;
}

inline std::vector<int> Values(const Sound& sound) { return {sound.Values().begin(), sound.Values().end()}; }
