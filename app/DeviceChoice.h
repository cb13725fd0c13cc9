#pragma once

#include "MidiPorts.h"

// The MIDI ports last chosen, kept in the settings. The device dialog
// preselects them at the next start only when the user asked for that;
// otherwise it opens with nothing chosen.
namespace DeviceChoice {

// The settings key of "Open with the last devices chosen" (off by default).
inline constexpr const char* kOpenWithLastKey = "midi/openWithLast";
bool OpenWithLast();
void SetOpenWithLast(bool on);

struct Ports {
    MidiPortInfo input;
    MidiPortInfo output;
};

// Empty names when nothing was chosen yet.
Ports Load();
void Save(const Ports& ports);

}  // namespace DeviceChoice
