#pragma once

#include <memory>
#include <string>
#include <vector>

class JackClient;

// A client of our own with no ports, for looking at the JACK server: which
// MIDI ports it has, and whether it still runs (it is told as soon as the
// server shuts down). libjack stays out of this header, so that only the
// transport links it.
class JackWatch {
public:
    // Null with a reason when no JACK server answers. Never starts a server.
    static std::unique_ptr<JackWatch> Open(const std::string& clientName, std::string& error);
    // Whether a JACK server answers now, without libjack's complaints on
    // stderr when none does.
    static bool ServerAnswers(const std::string& clientName);

    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // False once the server has gone, for good: a server that runs again
    // needs a new watch (RtMidiPorts opens one at its next list).
    bool ServerRunning() const;
    // The full names of the MIDI output (or input) ports in the graph that
    // JACK runs now; a new port shows here some cycles after it was made.
    std::vector<std::string> MidiPorts(bool outputs) const;
    // The port's aliases (JACK keeps up to two), which name the device behind
    // a bridge port such as "system:midi_capture_1".
    std::vector<std::string> Aliases(const std::string& fullName) const;

private:
    JackWatch() = default;

    std::unique_ptr<JackClient> m_client;
};
