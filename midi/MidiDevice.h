#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The seam between MidiTools and a MIDI system: one opened output and one
// opened input. RtMidi stands behind these in the program; tests put scripted
// fakes here.

class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;
    // Sends one complete MIDI message (a whole SysEx block or a short
    // message). Returns false with a readable reason when it did not go out,
    // also when the device or its MIDI system has gone away.
    virtual bool Send(const unsigned char* data, std::size_t length, std::string& error) = 0;
};

class MidiInDevice {
public:
    // Called on the MIDI system's own thread with every complete message.
    using Handler = std::function<void(const unsigned char* data, std::size_t length)>;
    virtual ~MidiInDevice() = default;
    // Installs the handler; an empty handler stops delivery. The handler is
    // never called after SetHandler({}) has returned.
    virtual void SetHandler(Handler handler) = 0;
    // False once the port can deliver nothing any more (device unplugged,
    // MIDI system stopped), so that nobody waits on it.
    virtual bool IsAlive() const { return true; }
};
