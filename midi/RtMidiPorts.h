#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MidiPorts.h"

class JackWatch;

// The MIDI ports of every MIDI system (API) that RtMidi was built with, each
// system asked on its own: one that is missing here (no ALSA sequencer, no
// JACK server) simply has no ports. An entry stays bound to its system and
// port; when more than one system has ports in a list, its label says which,
// e.g. "Pelorin Virtual NL3 (JACK)".
//
// Opened devices report a vanished port (device unplugged, JACK server
// stopped) as a failed Send and a dead input instead of hanging or crashing.
class RtMidiPorts : public MidiPortOpener {
public:
    // clientName names this program's side of the connections (the JACK or
    // ALSA client that the opened ports belong to).
    explicit RtMidiPorts(std::string clientName = "Pelorin");
    ~RtMidiPorts() override;
    RtMidiPorts(const RtMidiPorts&) = delete;
    RtMidiPorts& operator=(const RtMidiPorts&) = delete;

    std::vector<MidiPortInfo> Outputs() override;
    std::vector<MidiPortInfo> Inputs() override;
    MidiSystemsFound Systems() override;
    std::unique_ptr<MidiOutDevice> OpenOutput(const MidiPortInfo& port, std::string& error) override;
    std::unique_ptr<MidiInDevice> OpenInput(const MidiPortInfo& port, std::string& error) override;

    // Short name of a MIDI system as the lists show it: "ALSA", "JACK", ...
    static std::string ApiName(int api);

private:
    // Lists JACK's ports; null while no JACK server answers.
    const JackWatch* Jack();

    std::string m_clientName;
    std::unique_ptr<JackWatch> m_jack;
};
