#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>

// Opens a client of the running JACK server, never starting one; null when
// none answers. libjack's own lines on stderr (no server, a broken socket
// when the server stops) are silenced for good: they are not for the user,
// and what went wrong reaches the user through our results.
//
// `serverGone`, when given, is set from libjack's own thread as soon as the
// server connection breaks. jackd2 tells any client so; PipeWire's libjack
// tells only an active one, so such a client must be activated.
jack_client_t* OpenJackClient(const std::string& clientName, std::atomic<bool>* serverGone = nullptr);
