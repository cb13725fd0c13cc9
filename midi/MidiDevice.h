#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The seam between MidiTools and a MIDI system: one opened output and one
// opened input. RtMidi and libjack stand behind these in the program; tests
// put scripted fakes here.

// Why a message did not go out, or why nothing can come in.
enum class MidiFault {
    None,
    NotOpen,        // no port was opened
    Refused,        // the MIDI system said no (its own words come along)
    PortGone,       // the port at the other end has disappeared
    ServerStopped,  // the JACK server has stopped, or none runs
    Stalled,        // the MIDI system did not take the message in time
};

struct MidiResult {
    MidiFault fault = MidiFault::None;
    std::string detail;  // the MIDI system's own words, when it gave any

    bool Ok() const { return fault == MidiFault::None; }
    static MidiResult Failed(MidiFault fault, std::string detail = {}) { return {fault, std::move(detail)}; }
};

// What the user reads about a fault, with what they can do about it, e.g.
// "the synth's MIDI port disappeared: reconnect the synth or choose another
// device". `detail` is the MIDI system's text for a refusal.
std::string DescribeFault(MidiFault fault, const std::string& detail = {});

class MidiOutDevice {
public:
    // Every send returns within this bound, however the MIDI system behaves.
    static constexpr int kSendBoundMs = 2000;

    virtual ~MidiOutDevice() = default;
    // Sends one complete MIDI message (a whole SysEx block or a short
    // message) and returns once it has left the program: the MIDI system has
    // it and will deliver it even if the port is closed right after. Checks
    // first that the port at the other end is still there.
    virtual MidiResult Send(const unsigned char* data, std::size_t length) = 0;
};

class MidiInDevice {
public:
    // Called on the MIDI system's own thread with every complete message.
    using Handler = std::function<void(const unsigned char* data, std::size_t length)>;
    virtual ~MidiInDevice() = default;
    // Installs the handler; an empty handler stops delivery. The handler is
    // never called after SetHandler({}) has returned.
    virtual void SetHandler(Handler handler) = 0;
    // None while the port can deliver; otherwise why it cannot any more
    // (device unplugged, JACK server stopped), so that nobody waits on it.
    virtual MidiFault State() const { return MidiFault::None; }
};
