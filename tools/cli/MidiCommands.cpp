#include "MidiCommands.h"

#include <iostream>

namespace {
int NotYet() {
    std::cerr << "pelorin-cli: MIDI commands are not available in this build\n";
    return 1;
}
}  // namespace

int RunPorts(const std::vector<std::string>&) { return NotYet(); }
int RunReceive(const std::vector<std::string>&) { return NotYet(); }
int RunSend(const std::vector<std::string>&) { return NotYet(); }
