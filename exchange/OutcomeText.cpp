/*
 * Turns the results of exchanges with the synth into short texts, and keeps no state. Dump, Panic
 * and Verify give an empty string when nothing went wrong; otherwise they name one failure, the
 * first that their tests meet. NotSent, NoteNotSent and BatchStopped don't look whether the result
 * is a failure, so they are to be called only after one.
 */
#include "OutcomeText.h"

#include <cctype>

#include "MidiTools.h"

namespace outcome {

std::string Sentence(std::string text) {
    // toupper is undefined for a negative char, which a byte of UTF-8 text can be, hence the cast.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string NotSent(const ExchangeResult& result) {
    if (result.fault == MidiFault::PortGone) return DescribeFault(result.fault);
    return "not sent: " + DescribeFault(result.fault, result.detail);
}

std::string Dump(const ExchangeResult& result) {
    switch (result.outcome) {
        case Outcome::NotSent:
            return NotSent(result);
        case Outcome::NoAnswer:
            // With no fault the silence itself is the reason, so the text names the time waited,
            // cut to whole seconds: 2,500 ms would read 2 s.
            if (result.fault == MidiFault::None)
                return "no answer from the synthesizer within " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MidiTools::kReceiveTimeout).count()) +
                       " s";
            if (result.fault == MidiFault::PortGone) return DescribeFault(result.fault);
            return "no answer: " + DescribeFault(result.fault);
        case Outcome::NotASound:
            return "the received message is not a sound (" + Describe(result.check, result.length) + ")";
        case Outcome::Damaged:
            return "the received sound is damaged (" + Describe(result.check, result.length) + ")";
        case Outcome::Done:
            break;
    }
    return {};
}

std::string Panic(const PanicResult& panic) {
    if (!panic.dump.Ok()) return Dump(panic.dump) + "; no sound changed, only Note Offs sent";
    if (panic.quiet && !panic.quiet->Ok())
        return "quiet copy not sent (" + DescribeFault(panic.quiet->fault) + "); only Note Offs sent";
    // Tested before the notes: when both failed, the user hears that the synth still holds the
    // wrong sound.
    if (panic.restore && !panic.restore->Ok())
        return "the synth's sound was not sent back, it still holds the quiet copy: " +
               DescribeFault(panic.restore->fault, panic.restore->detail);
    if (!panic.notes.Ok()) return "panic: some notes did not go out: " + DescribeFault(panic.notes.fault, panic.notes.detail);
    return {};
}

std::string Verify(const VerifiedSend& verified) {
    // Must come first: after a failed send the check was never made, and its default value reads
    // as Ok.
    if (!verified.sent.Ok()) return NotSent(verified.sent);
    if (!verified.check.Ok()) return "sent, but the check failed: " + Dump(verified.check);
    if (!verified.Verified()) return "sent, but the synth holds a different sound: " + DescribeDifferences(verified);
    return {};
}

std::string NoteNotSent(const ExchangeResult& result) {
    return "the test note did not go out: " + DescribeFault(result.fault, result.detail);
}

std::string BatchStopped(std::size_t sent, std::size_t total, const ExchangeResult& why) {
    return "sent " + std::to_string(sent) + " of " + std::to_string(total) + ": " + DescribeFault(why.fault, why.detail);
}

}  // namespace outcome
