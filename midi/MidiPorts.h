#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "MidiDevice.h"

// One MIDI port as the user picks it: bound to its MIDI system (API) and its
// position there, with a label for the lists.
struct MidiPortInfo {
    std::string label;   // what the lists show, e.g. "Pelorin Virtual NL3 (JACK)"
    std::string name;    // the port's own name
    int api = 0;         // which MIDI system (an RtMidi::Api value for RtMidiPorts)
    unsigned index = 0;  // the port's number within that system
};

// Which MIDI systems answered when the lists were made.
struct MidiSystemsFound {
    bool alsa = false;  // an ALSA sequencer is there
    bool jack = false;  // a JACK server runs
};

// Why there are no ports to choose from, with what the user can do, e.g.
// "No MIDI ports: no ALSA sequencer on this machine, and no JACK server running".
std::string DescribeNoPorts(const MidiSystemsFound& found);
// One line on what the lists hold: how many ports and where, or why there
// are none.
std::string DescribeFound(const MidiSystemsFound& found, std::size_t inputs, std::size_t outputs);

// A port's name without the client and port numbers that the ALSA sequencer
// puts at its end ("Synth:Synth MIDI 1 24:0" -> "Synth:Synth MIDI 1"): they
// change when a device is plugged in again, its name does not.
std::string StablePortName(const std::string& name);

// What a JACK port is called in the lists. Ports of jackd2's ALSA bridge
// ("system:midi_capture_1") are called by the alias that names their device
// ("alsa_pcm:Scarlett-2i4-USB/midi_capture_1" shows as
// "Scarlett-2i4-USB/midi_capture_1"); PipeWire's bridge ports
// ("Midi-Bridge:Scarlett 2i4 USB:(capture_0) Scarlett 2i4 USB MIDI 1") by
// device and port ("Scarlett 2i4 USB: Scarlett 2i4 USB MIDI 1"). Any other
// port is called by its name.
std::string JackPortLabel(const std::string& name, const std::vector<std::string>& aliases);

// Lists and opens MIDI ports. The window's device dialog and the command-line
// tool use RtMidiPorts; tests use fakes.
class MidiPortOpener {
public:
    virtual ~MidiPortOpener() = default;
    virtual std::vector<MidiPortInfo> Outputs() = 0;
    virtual std::vector<MidiPortInfo> Inputs() = 0;
    // What the last listing found.
    virtual MidiSystemsFound Systems() { return {}; }
    // Return null with a readable reason when the port cannot be opened.
    virtual std::unique_ptr<MidiOutDevice> OpenOutput(const MidiPortInfo& port, std::string& error) = 0;
    virtual std::unique_ptr<MidiInDevice> OpenInput(const MidiPortInfo& port, std::string& error) = 0;
};
