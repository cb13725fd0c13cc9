#pragma once

#include <memory>
#include <string>

#include "MidiDevice.h"

// MIDI ports of our own over libjack, connected to one port of another JACK
// client. They exist because RtMidi's JACK backend cannot be trusted with a
// synth's sounds: it queues into a ring buffer that its process callback
// empties into a period's MIDI buffer, drops what does not fit without a
// word, never tells when a message has actually gone out, and spins for ever
// once the server is gone.
//
// The output hands one message at a time to the process callback and
// returns only after a cycle has written it into the port's buffer; a
// message that does not fit a cycle waits for the next one instead of being
// dropped. A stopped server or a vanished peer ends every wait at once.

// Opens a client named `clientName` (JACK adds "-01" and so on when the name
// is taken) with one port `portName`, connected to `peer` ("client:port"),
// and waits until the connection carries data. Null with a reason on
// failure.
std::unique_ptr<MidiOutDevice> OpenJackOutput(const std::string& clientName, const std::string& portName,
                                              const std::string& peer, std::string& error);
std::unique_ptr<MidiInDevice> OpenJackInput(const std::string& clientName, const std::string& portName,
                                            const std::string& peer, std::string& error);
