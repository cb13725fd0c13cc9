/*
 * Turns fault codes, port counts and raw port names into the text the user reads, and cuts a port
 * name down to the part that stays the same. The functions keep no state between calls and open no
 * device, so they can run in any order. DescribeFound hands an empty listing over to
 * DescribeNoPorts; the two name functions hand back unchanged a name whose pattern they don't
 * recognise.
 */
#include "MidiDevice.h"

#include "MidiPorts.h"

std::string DescribeFault(MidiFault fault, const std::string& detail) {
    switch (fault) {
        case MidiFault::None:
            return "no fault";
        case MidiFault::NotOpen:
            return "no MIDI device is open: choose the synth's input and output";
        case MidiFault::Refused:
            // Only a refusal uses the detail; when it is empty the parentheses go too.
            return "the MIDI system refused the message" + (detail.empty() ? std::string() : " (" + detail + ")") +
                   ": check the MIDI connection and try again";
        case MidiFault::PortGone:
            return "the synth's MIDI port is gone; reconnect it or choose another device";
        case MidiFault::ServerStopped:
            return "the JACK server is gone: start it again, and the next command connects to the synth by itself";
        case MidiFault::Stalled:
            // Integer division gives whole seconds: 2000 ms reads as 2 s, and 2500 would too.
            return "the MIDI system did not take the message within " +
                   std::to_string(MidiOutDevice::kSendBoundMs / 1000) +
                   " s: it may be overloaded or hung; check it and try again";
    }
    // Only a value outside the enumerators gets here.
    return {};
}

std::string DescribeNoPorts(const MidiSystemsFound& found) {
    // Must come first: either single test below would also match when both systems are there.
    if (found.alsa && found.jack)
        return "No MIDI ports on the ALSA sequencer or the JACK server yet: connect and switch on the synth's MIDI "
               "interface, then look again";
    if (found.jack)
        return "The JACK server has no MIDI ports yet: connect the synth's MIDI interface (with jackd's ALSA MIDI "
               "bridge, -X seq) or start the program that offers them, then look again";
    if (found.alsa)
        return "The ALSA sequencer has no MIDI ports yet: connect and switch on the synth's MIDI interface, then look "
               "again";
    return "No MIDI ports: no ALSA sequencer on this machine, and no JACK server running; start a JACK server or "
           "load the ALSA sequencer (snd-seq), then look again";
}

std::string DescribeFound(const MidiSystemsFound& found, std::size_t inputs, std::size_t outputs) {
    // One empty list is not enough: 0 inputs and 2 outputs still get counted, plus the MIDI OUT
    // hint below.
    if (inputs == 0 && outputs == 0) return DescribeNoPorts(found);
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::string where;
    if (found.alsa) where = "the ALSA sequencer";
    if (found.jack) where += (where.empty() ? "" : " and ") + std::string("the JACK server");
    std::string line = "Found " + count(inputs, "input") + " and " + count(outputs, "output");
    if (!where.empty()) line += " on " + where;
    line += ".";
    if (inputs == 0) line += " The synth's MIDI OUT must reach an input port here.";
    if (outputs == 0) line += " The synth's MIDI IN must be reachable through an output port here.";
    return line;
}

std::string JackPortLabel(const std::string& name, const std::vector<std::string>& aliases) {
    static const std::string kPipeWireBridge = "Midi-Bridge:";
    if (name.rfind(kPipeWireBridge, 0) == 0) {
        const std::string rest = name.substr(kPipeWireBridge.size());
        const std::size_t open = rest.find(":(");
        // An npos in open is passed on, so the one test of close covers both searches. For
        // "Scarlett 2i4 USB:(capture_0) Scarlett 2i4 USB MIDI 1" open is 16 and close 27, and the
        // port's part starts at 29.
        const std::size_t close = open == std::string::npos ? open : rest.find(") ", open);
        if (close != std::string::npos) return rest.substr(0, open) + ": " + rest.substr(close + 2);
        return name;
    }
    if (name.rfind("system:", 0) != 0) return name;
    for (const std::string& alias : aliases) {
        const std::size_t colon = alias.find(':');
        if (colon == std::string::npos || alias.rfind("system:", 0) == 0) continue;
        const std::string device = alias.substr(colon + 1);
        if (!device.empty()) return device;
    }
    return name;
}

std::string StablePortName(const std::string& name) {
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string::npos) return name;
    const std::string tail = name.substr(blank + 1);
    const std::size_t colon = tail.find(':');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // Both sides of the colon must be digits: "24:0" is cut off, while the "1" of "MIDI 1" has no
    // colon and "24:" has an empty side, so those names stay whole.
    if (colon == std::string::npos || !digits(tail.substr(0, colon)) || !digits(tail.substr(colon + 1))) return name;
    return name.substr(0, blank);
}
