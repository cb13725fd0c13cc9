#include "MidiCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliIo.h"
#include "MidiTools.h"
#include "PatchMessage.h"
#include "RtMidiPorts.h"
#include "SynthExchange.h"

namespace {

constexpr const char* kClientName = "pelorin-cli";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string List(const std::vector<MidiPortInfo>& ports) {
    std::string text;
    for (const MidiPortInfo& p : ports) text += (text.empty() ? "" : "; ") + ("'" + p.label + "'");
    return text.empty() ? "(none)" : text;
}

// NAME picks the one device whose label or name contains it, ignoring case;
// a device whose label or name is exactly NAME wins over mere containment.
const MidiPortInfo& Pick(const std::vector<MidiPortInfo>& ports, const std::string& name, const std::string& kind) {
    const std::string needle = Lower(name);
    std::vector<const MidiPortInfo*> found;
    std::vector<const MidiPortInfo*> exact;
    for (const MidiPortInfo& p : ports) {
        const std::string label = Lower(p.label);
        const std::string own = Lower(p.name);
        if (label == needle || own == needle) exact.push_back(&p);
        if (label.find(needle) != std::string::npos || own.find(needle) != std::string::npos) found.push_back(&p);
    }
    if (exact.size() == 1) return *exact.front();
    if (found.size() == 1) return *found.front();
    if (found.empty())
        Fail("no MIDI " + kind + " device matches '" + name + "'; the " + kind +
                         " devices are: " + List(ports));
    std::vector<MidiPortInfo> candidates;
    for (const MidiPortInfo* p : found) candidates.push_back(*p);
    Fail("'" + name + "' matches several MIDI " + kind + " devices: " + List(candidates));
}

std::unique_ptr<MidiOutDevice> OpenOutput(RtMidiPorts& ports, const std::string& name) {
    const std::vector<MidiPortInfo> outputs = ports.Outputs();
    const MidiPortInfo& port = Pick(outputs, name, "Out");
    std::string error;
    std::unique_ptr<MidiOutDevice> device = ports.OpenOutput(port, error);
    if (!device) Fail("cannot open MIDI Out device '" + port.label + "': " + error);
    return device;
}

std::unique_ptr<MidiInDevice> OpenInput(RtMidiPorts& ports, const std::string& name) {
    const std::vector<MidiPortInfo> inputs = ports.Inputs();
    const MidiPortInfo& port = Pick(inputs, name, "In");
    std::string error;
    std::unique_ptr<MidiInDevice> device = ports.OpenInput(port, error);
    if (!device) Fail("cannot open MIDI In device '" + port.label + "': " + error);
    return device;
}

// Sending needs no input, but MidiTools only sends when it holds both.
class NoInput final : public MidiInDevice {
public:
    void SetHandler(Handler) override {}
};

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
    if (inputs.empty() && outputs.empty()) std::cerr << "pelorin-cli: " << DescribeNoPorts(ports.Systems()) << '\n';
    return 0;
}

namespace {

// The answer to a dump request, or why there is none, in the tool's words.
std::string DumpProblem(const ExchangeResult& result) {
    switch (result.outcome) {
        case Outcome::NotSent:
            return "the dump request was not sent: " + DescribeFault(result.fault, result.detail);
        case Outcome::NoAnswer:
            if (result.fault != MidiFault::None) return "no answer: " + DescribeFault(result.fault);
            return "no answer from the synth within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MidiTools::kReceiveTimeout).count()) +
                   " s";
        case Outcome::NotASound:
        case Outcome::Damaged:
            return "the synth's answer is not a usable sound: " + Describe(result.check, result.length);
        case Outcome::Done:
            break;
    }
    return {};
}

std::chrono::milliseconds ParseGap(const std::optional<std::string>& text) {
    if (!text) return SynthExchange::kDefaultGap;
    int ms = -1;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
    if (ec != std::errc() || end != text->data() + text->size() || ms < 0 || ms > 10000)
        Fail("--gap takes milliseconds from 0 to 10000, not '" + *text + "'");
    return std::chrono::milliseconds(ms);
}

}  // namespace

int RunReceive(const std::vector<std::string>& args) {
    Args a(args);
    const auto inName = a.Value("--in");
    const auto outName = a.Value("--out");
    const auto file = a.Value("-o");
    const std::vector<std::string> operands = a.Rest();
    if (!operands.empty()) Fail("unexpected argument '" + operands.front() + "'");
    if (!inName || !outName) Fail("receive needs --in NAME and --out NAME");

    RtMidiPorts ports(kClientName);
    auto out = OpenOutput(ports, *outName);
    auto in = OpenInput(ports, *inName);
    MidiTools midi(std::move(out), std::move(in));
    SynthExchange exchange(midi);

    const ReceivedSound received = exchange.RequestSound();
    if (!received.result.Ok()) return Complain(DumpProblem(received.result));
    std::string error;
    if (!WriteMessages({received.message}, file.value_or(""), error)) return Complain(error);
    return 0;
}

int RunSend(const std::vector<std::string>& args) {
    Args a(args);
    const auto inName = a.Value("--in");
    const auto outName = a.Value("--out");
    const auto file = a.Value("-o");
    const auto gapText = a.Value("--gap");
    const std::vector<std::string> operands = a.Rest();
    if (inName) Fail("send takes no --in");
    if (file) Fail("send takes no -o");
    if (operands.size() != 1) Fail("send needs exactly one FILE");
    if (!outName) Fail("send needs --out NAME");
    const std::chrono::milliseconds gap = ParseGap(gapText);

    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(operands.front(), messages, error)) return Complain(error);

    RtMidiPorts ports(kClientName);
    MidiTools midi(OpenOutput(ports, *outName), std::make_unique<NoInput>());
    SynthExchange exchange(midi, gap);

    // A terminal watching a long send sees it move; a pipe or a log gets no
    // progress lines.
    const bool showProgress = messages.size() > 1 && isatty(STDERR_FILENO) == 1;
    std::function<void(std::size_t, std::size_t)> progress;
    if (showProgress)
        progress = [](std::size_t sent, std::size_t total) {
            std::cerr << "\rpelorin-cli: sent " << sent << " of " << total << std::flush;
            if (sent == total) std::cerr << '\n';
        };
    const BatchResult batch = exchange.SendSounds(messages, progress);
    if (batch.result.Ok()) return 0;
    if (showProgress && batch.sent > 0) std::cerr << '\n';
    return Complain("sent " + std::to_string(batch.sent) + " of " + std::to_string(batch.total) + ": " +
                    DescribeFault(batch.result.fault, batch.result.detail));
}
