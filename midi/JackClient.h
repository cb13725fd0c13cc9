#pragma once

#include <jack/jack.h>

#include <string>

// Opens a client of the running JACK server, never starting one; null when
// none answers. libjack's own lines on stderr (no server, a broken socket
// when the server stops) are silenced for good: they are not for the user,
// and what went wrong reaches the user through our results.
jack_client_t* OpenJackClient(const std::string& clientName);
