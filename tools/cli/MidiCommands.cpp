/*
 * Lists the MIDI ports, fetches a sound from a synth, sends sounds to it and plays a test note,
 * one function for each subcommand. Each settles its arguments before it opens a port, so a
 * mistyped option sends nothing. The commands that talk to the synth then share one path: `Pick`
 * turns a name into a port, the opened devices move into a `MidiTools`, and a `SynthExchange`
 * works through that while a `Trace` reads its monitor. Bad arguments and devices that cannot be
 * found or opened end in `Fail`; an exchange or file that goes wrong later is returned through
 * `Complain`.
 */
#include "MidiCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iomanip>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliIo.h"
#include "LibraryCommands.h"
#include "LibraryPath.h"
#include "MidiTools.h"
#include "OutcomeText.h"
#include "PatchMessage.h"
#include "RtMidiPorts.h"
#include "SynthExchange.h"

namespace {

constexpr const char* kClientName = "pelorin-cli";

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, and bytes above 127, as in UTF-8 names, are negative where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Two ports give 'A'; 'B' with the quotes, since labels may contain spaces. The separator goes in
// front of every label but the first.
std::string List(const std::vector<MidiPortInfo>& ports) {
    std::string text;
    for (const MidiPortInfo& p : ports) text += (text.empty() ? "" : "; ") + ("'" + p.label + "'");
    return text.empty() ? "(none)" : text;
}

// NAME picks the one device whose label or name contains it, ignoring case;
// a device whose label or name is exactly NAME wins over mere containment.
// `jackAway`: JACK is built in but no server answers, so its ports are not
// in the list and NAME may be one of them.
const MidiPortInfo& Pick(const std::vector<MidiPortInfo>& ports, const std::string& name, const std::string& kind,
                         bool jackAway) {
    // The result refers to an element of `ports`, so the caller's vector must outlive it. An empty
    // needle would be found in every label, which is why the commands call `RequireName` first.
    const std::string needle = Lower(name);
    std::vector<const MidiPortInfo*> found;
    std::vector<const MidiPortInfo*> exact;
    for (const MidiPortInfo& p : ports) {
        const std::string label = Lower(p.label);
        const std::string own = Lower(p.name);
        if (label == needle || own == needle) exact.push_back(&p);
        if (label.find(needle) != std::string::npos || own.find(needle) != std::string::npos) found.push_back(&p);
    }
    // Exact matches are tried first: with devices "Synth" and "Synth 2", the name "synth" is
    // contained in both but equals only one, so that one is taken. Two exact matches are also two
    // containing ones, so they fall through to the failure at the end.
    if (exact.size() == 1) return *exact.front();
    if (found.size() == 1) return *found.front();
    if (found.empty())
        Fail("no MIDI " + kind + " device matches '" + name + "'; the " + kind + " devices are: " + List(ports) +
             (jackAway ? "; " + DescribeFault(MidiFault::ServerStopped) : std::string()));
    std::vector<MidiPortInfo> candidates;
    for (const MidiPortInfo* p : found) candidates.push_back(*p);
    Fail("'" + name + "' matches several MIDI " + kind + " devices: " + List(candidates));
}

bool JackAway([[maybe_unused]] RtMidiPorts& ports) {
#if defined(PELORIN_HAVE_JACK)
    // True when the JACK support is built in but its system is not there to be asked; `Pick` then
    // adds the reason to its "no device matches" message.
    return !ports.Systems().jack;
#else
    return false;
#endif
}

std::unique_ptr<MidiOutDevice> OpenOutput(RtMidiPorts& ports, const std::string& name) {
    // A named local on purpose: `port` below refers into this vector, and a temporary passed
    // straight to `Pick` would be gone before the port is opened.
    const std::vector<MidiPortInfo> outputs = ports.Outputs();
    const MidiPortInfo& port = Pick(outputs, name, "Out", JackAway(ports));
    std::string error;
    std::unique_ptr<MidiOutDevice> device = ports.OpenOutput(port, error);
    if (!device) Fail("cannot open MIDI Out device '" + port.label + "': " + error);
    return device;
}

// The same steps as `OpenOutput`, for the other direction. The returned device is not null, as a
// failed open ends in `Fail` with the reason the port layer gave.
std::unique_ptr<MidiInDevice> OpenInput(RtMidiPorts& ports, const std::string& name) {
    const std::vector<MidiPortInfo> inputs = ports.Inputs();
    const MidiPortInfo& port = Pick(inputs, name, "In", JackAway(ports));
    std::string error;
    std::unique_ptr<MidiInDevice> device = ports.OpenInput(port, error);
    if (!device) Fail("cannot open MIDI In device '" + port.label + "': " + error);
    return device;
}

// Sending needs no input, but MidiTools only sends when it holds both.
class NoInput final : public MidiInDevice {
public:
    // Drops the handler, so nothing is ever delivered through this device. An exchange that waits
    // for an answer must not be built on it.
    void SetHandler(Handler) override {}
};

// --trace: every message that went out or came in, on stderr, one a line:
// the time since the ports opened, out or in, the length, the first bytes.
class Trace {
public:
    // The clock starts here, so a trace has to be made right after the ports are opened for its
    // times to mean that. The monitor is switched either way, on or off.
    Trace(MidiTools& midi, bool on) : m_midi(midi), m_start(MidiMonitor::Clock::now()) { midi.Monitor().Enable(on); }
    // Prints what is left on every way out of a command, early returns included. The monitor
    // belongs to `m_midi`, so a `Trace` must be declared after its `MidiTools` in order to be
    // destroyed before it.
    ~Trace() { Print(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void Print() {
        const std::size_t dropped = m_midi.Monitor().Drain([this](const MidiMonitor::Message& m) {
            // At most 8 bytes are shown, and std::min keeps first() within the bytes the message
            // holds. The dots go by the full length: a message of 200 bytes ends in " ...", one of
            // 3 does not.
            constexpr std::size_t kShown = 8;
            // The sign and the fixed width keep the columns in line: 12.5 ms is printed as
            // "+12.500 ms" with three spaces in front.
            char time[32];
            std::snprintf(time, sizeof time, "%+10.3f ms",
                          std::chrono::duration<double, std::milli>(m.time - m_start).count());
            std::cerr << "pelorin-cli: trace " << time << (m.sent ? "  out " : "  in  ") << std::setw(5) << m.length
                      << "  " << HexLine(std::span(m.bytes).first(std::min(kShown, m.bytes.size())))
                      << (m.length > kShown ? " ..." : "") << '\n';
        });
        if (dropped != 0) std::cerr << "pelorin-cli: trace: " << dropped << " messages not shown (too many at once)\n";
    }

private:
    MidiTools& m_midi;
    MidiMonitor::Clock::time_point m_start;
};

// A device name from --in or --out: an empty one would match every device.
void RequireName(const std::optional<std::string>& name, const char* option) {
    // An option that was not given passes, so a command that needs it must test for that itself.
    // `RunSend` relies on this for --in.
    if (name && name->empty()) Fail(std::string(option) + " takes a device name (see the ports command), not an empty one");
}

// An optional number: `fallback` when the option is not given.
int ParseBounded(const std::optional<std::string>& text, const char* option, int min, int max, int fallback) {
    // The limits hold for typed text only; `fallback` is returned unchecked and has to be a
    // sensible value already.
    return text ? ParseNumber(*text, option, min, max) : fallback;
}

}  // namespace

int RunPorts(const std::vector<std::string>& args) {
    Args a(args);
    const bool in = a.Value("--in").has_value();
    const bool out = a.Value("--out").has_value();
    const bool file = a.Value("-o").has_value();
    const bool operands = !a.Rest().empty();
    if (in || out || file || operands) Fail("ports takes no arguments");
    RtMidiPorts ports(kClientName);
    const std::vector<MidiPortInfo> inputs = ports.Inputs();
    const std::vector<MidiPortInfo> outputs = ports.Outputs();
    for (const MidiPortInfo& port : inputs)
        std::cout << "in\t" << RtMidiPorts::ApiName(port.api) << '\t' << port.label << '\n';
    for (const MidiPortInfo& port : outputs)
        std::cout << "out\t" << RtMidiPorts::ApiName(port.api) << '\t' << port.label << '\n';
    std::cout.flush();
    // The explanation goes to standard error, so standard output carries nothing but the
    // tab-separated port lines. Finding no ports is still a success, and having only inputs or
    // only outputs is not remarked on.
    if (inputs.empty() && outputs.empty()) std::cerr << "pelorin-cli: " << DescribeNoPorts(ports.Systems()) << '\n';
    return 0;
}

namespace {

// Whole milliseconds, from 0 to 10000 (ten seconds). Without --gap the exchange's own default is
// used, so it is written down in one place.
std::chrono::milliseconds ParseGap(const std::optional<std::string>& text) {
    return std::chrono::milliseconds(
        ParseBounded(text, "--gap", 0, 10000, static_cast<int>(SynthExchange::kDefaultGap.count())));
}

}  // namespace

int RunReceive(const std::vector<std::string>& args) {
    Args a(args);
    const auto inName = a.Value("--in");
    const auto outName = a.Value("--out");
    OutputTarget file = TakeOutput(a);
    const bool trace = a.Flag("--trace");
    const bool keep = a.Flag("--keep");
    const auto library = a.Value("--library");
    a.Operands(0);
    if (!inName || !outName) Fail("receive needs --in NAME and --out NAME");
    RequireName(inName, "--in");
    RequireName(outName, "--out");
    if (library && !keep) Fail("--library goes with --keep");
    // Has to come before the target check, which works from the options `file` gives. `KeepSounds`
    // gets the optional itself and finds the default on its own.
    if (keep) file.library = library.value_or(DefaultLibraryPath());
    // Where the sound goes is settled before the synth is asked.
    if (file.path) {
        const WriteResult target = CheckWriteTarget(*file.path, file.Options());
        if (!target) Fail(target.Message());
    }

    // The order of these locals matters, as they are destroyed in reverse: the exchange and the
    // trace go before the `MidiTools` they refer to, and the devices inside that go before
    // `ports`.
    RtMidiPorts ports(kClientName);
    auto out = OpenOutput(ports, *outName);
    auto in = OpenInput(ports, *inName);
    MidiTools midi(std::move(out), std::move(in));
    Trace tracing(midi, trace);
    SynthExchange exchange(midi);

    const ReceivedSound received = exchange.RequestSound();
    if (!received.result.Ok()) return Complain(outcome::Dump(received.result));
    std::string error;
    // The library comes first: if keeping fails, nothing is written, and if the write then fails,
    // the sound is already kept and need not be asked for again.
    if (keep && !KeepSounds(library, {{received.message, Origin::Received()}}, error)) return Complain(error);
    if (!WriteMessages({received.message}, file, error)) return Complain(error);
    return 0;
}

int RunSend(const std::vector<std::string>& args) {
    Args a(args);
    const auto inName = a.Value("--in");
    const auto outName = a.Value("--out");
    const auto file = a.Value("-o");
    const auto gapText = a.Value("--gap");
    const bool verify = a.Flag("--verify");
    const bool trace = a.Flag("--trace");
    const std::vector<std::string> operands = a.Rest();
    if (inName && !verify) Fail("send takes --in only with --verify");
    if (verify && !inName) Fail("--verify needs --in NAME: the synth's answer comes in there");
    // -o is read above only to be refused here with a message of its own.
    if (file) Fail("send takes no -o");
    if (operands.size() != 1) Fail("send needs exactly one FILE");
    if (!outName) Fail("send needs --out NAME");
    RequireName(inName, "--in");
    RequireName(outName, "--out");
    const std::chrono::milliseconds gap = ParseGap(gapText);

    std::vector<Bytes> messages;
    std::string error;
    // The file is read before any port is opened, so one that cannot be read leaves the synth
    // untouched.
    if (!ReadPatchFile(operands.front(), messages, error)) return Complain(error);

    RtMidiPorts ports(kClientName);
    std::unique_ptr<MidiOutDevice> out = OpenOutput(ports, *outName);
    // `inName` can be dereferenced here because --verify without --in was refused above.
    std::unique_ptr<MidiInDevice> in = verify ? OpenInput(ports, *inName) : std::make_unique<NoInput>();
    MidiTools midi(std::move(out), std::move(in));
    Trace tracing(midi, trace);
    SynthExchange exchange(midi, gap);

    if (verify) {
        // Each sound is checked before the next goes: the synth holds only
        // the last one it took. A check that got no answer is tried once more
        // (the sound is sent again with it): a synth busy with its panel, or
        // one lost message, must not end a long batch.
        const std::size_t total = messages.size();
        std::size_t verifiedCount = 0;
        // Captures by reference, so each call reports `verifiedCount` as it stands at that moment.
        const auto summary = [&](std::size_t sent) {
            return "sent " + std::to_string(sent) + " of " + std::to_string(total) + ", verified " +
                   std::to_string(verifiedCount);
        };
        for (std::size_t i = 0; i < total; ++i) {
            VerifiedSend verified = exchange.SendVerified(messages[i]);
            // Only silence earns a second try. A send that failed, or a check with another
            // outcome, is reported at once. The trace is printed first, so the unanswered attempt
            // shows before its repeat.
            if (verified.sent.Ok() && verified.check.outcome == Outcome::NoAnswer) {
                tracing.Print();
                verified = exchange.SendVerified(messages[i]);
            }
            const std::string which = "sound " + std::to_string(i + 1) + " of " + std::to_string(total);
            // The two counts differ by the sound at hand. If the third of 5 cannot be sent, i is 2
            // and the text says "sent 2 of 5, verified 2"; if it went out but did not check, it
            // says "sent 3 of 5, verified 2".
            if (!verified.sent.Ok()) return Complain(summary(i) + ": " + outcome::NotSent(verified.sent));
            if (!verified.Verified())
                return Complain(summary(i + 1) + ": " + which + " " + outcome::Verify(verified));
            ++verifiedCount;
            tracing.Print();
        }
        std::cout << summary(total) << '\n';
        return 0;
    }

    // A terminal watching a long send sees it move; a pipe or a log gets no
    // progress lines.
    const bool showProgress = messages.size() > 1 && isatty(STDERR_FILENO) == 1;
    // Stays empty when there is neither a trace nor a terminal to show progress on. The trace
    // takes precedence, since its lines would break up a counter that rewrites itself with a
    // carriage return.
    std::function<void(std::size_t, std::size_t)> progress;
    if (trace)
        progress = [&tracing](std::size_t, std::size_t) { tracing.Print(); };
    else if (showProgress)
        progress = [](std::size_t sent, std::size_t total) {
            std::cerr << "\rpelorin-cli: sent " << sent << " of " << total << std::flush;
            if (sent == total) std::cerr << '\n';
        };
    const BatchResult batch = exchange.SendSounds(messages, progress);
    if (batch.result.Ok()) return 0;
    // The counter line has no line end until the last sound, so a batch that stops partway needs
    // one before the complaint. With nothing sent there is no counter to finish.
    if (showProgress && batch.sent > 0) std::cerr << '\n';
    return Complain(outcome::BatchStopped(batch.sent, batch.total, batch.result));
}

int RunPlay(const std::vector<std::string>& args) {
    Args a(args);
    const auto outName = a.Value("--out");
    const auto noteText = a.Value("--note");
    const auto velocityText = a.Value("--velocity");
    const auto msText = a.Value("--ms");
    const auto channelText = a.Value("--channel");
    const bool trace = a.Flag("--trace");
    a.Operands(0);
    if (!outName) Fail("play needs --out NAME");
    RequireName(outName, "--out");
    TestNote note;
    // The defaults come from `TestNote` itself. Velocity starts at 1 because MIDI reads a note-on
    // with velocity 0 as a note-off, and channels are counted from 1 to 16, as players count them.
    note.note = ParseBounded(noteText, "--note", 0, 127, note.note);
    note.velocity = ParseBounded(velocityText, "--velocity", 1, 127, note.velocity);
    note.length = std::chrono::milliseconds(
        ParseBounded(msText, "--ms", 1, 60000, static_cast<int>(note.length.count())));
    note.channel = ParseBounded(channelText, "--channel", 1, 16, note.channel);

    RtMidiPorts ports(kClientName);
    MidiTools midi(OpenOutput(ports, *outName), std::make_unique<NoInput>());
    Trace tracing(midi, trace);
    SynthExchange exchange(midi);
    const ExchangeResult played = exchange.Play(note);
    if (played.Ok()) return 0;
    return Complain(outcome::NoteNotSent(played));
}
