#pragma once

#include "MidiPorts.h"

// The MIDI ports last chosen, kept in the settings so that the next start
// preselects them.
namespace DeviceChoice {

struct Ports {
    MidiPortInfo input;
    MidiPortInfo output;
};

// Empty names when nothing was chosen yet.
Ports Load();
void Save(const Ports& ports);

}  // namespace DeviceChoice
