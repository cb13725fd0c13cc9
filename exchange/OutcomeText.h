// What each exchange with the synth came to, in words: one wording for the
// window's status bar and the command-line tool's messages. Each text starts
// in lower case; the window makes a sentence of it (Sentence), the tool puts
// "pelorin-cli: " before it.
#pragma once

#include <cstddef>
#include <string>

#include "SynthExchange.h"

namespace outcome {

// "Sent", the first word of a text when it is the start of a sentence.
std::string Sentence(std::string text);

// A message that did not go out. A port that is gone is said the same way
// whatever the command was: the user's next step is the same.
std::string NotSent(const ExchangeResult& result);

// Why a dump request brought no sound: not sent, no answer (within the
// receive bound, or the port went), not a sound, or a damaged one.
std::string Dump(const ExchangeResult& result);

// What went wrong in a Panic, or nothing when all of it went out.
std::string Panic(const PanicResult& panic);

// A send with its check: empty when the synth holds what was sent.
std::string Verify(const VerifiedSend& verified);

// A test note that did not go out.
std::string NoteNotSent(const ExchangeResult& result);

// A batch that stopped: "sent K of N: why".
std::string BatchStopped(std::size_t sent, std::size_t total, const ExchangeResult& why);

}  // namespace outcome
