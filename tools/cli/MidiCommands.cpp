#include "MidiCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliIo.h"
#include "MidiTools.h"
#include "PatchMessage.h"
#include "RtMidiPorts.h"

namespace {

constexpr const char* kClientName = "pelorin-cli";
// Room for more than a sound, so that an overlong answer shows as such.
constexpr std::size_t kReceiveCapacity = 4096;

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

MidiTools::Reporter StderrReporter() {
    return [](const std::string& text) { std::cerr << "pelorin-cli: " << text << '\n'; };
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
    if (inputs.empty() && outputs.empty())
        std::cerr << "pelorin-cli: no MIDI devices found (no ALSA sequencer, and no JACK server running?)\n";
    return 0;
}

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
    MidiTools midi(std::move(out), std::move(in), StderrReporter());

    if (!midi.SendSysEx(kDumpRequest.data(), kDumpRequest.size())) return 1;
    Bytes buffer(kReceiveCapacity);
    const std::size_t length = midi.ReceiveSysEx(buffer.data(), buffer.size());
    if (length == 0)
        return Complain(
            "no answer from the synth within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MidiTools::kReceiveTimeout).count()) +
            " s");
    buffer.resize(length);
    const PatchCheckResult check = CheckPatchMessage(buffer.data(), buffer.size());
    if (check.status != PatchCheck::Ok)
        return Complain("the synth's answer is not a usable sound: " + Describe(check, length));

    std::string error;
    if (!WriteMessages({buffer}, file.value_or(""), error)) return Complain(error);
    return 0;
}

int RunSend(const std::vector<std::string>& args) {
    Args a(args);
    const auto inName = a.Value("--in");
    const auto outName = a.Value("--out");
    const auto file = a.Value("-o");
    const std::vector<std::string> operands = a.Rest();
    if (inName) Fail("send takes no --in");
    if (file) Fail("send takes no -o");
    if (operands.size() != 1) Fail("send needs exactly one FILE");
    if (!outName) Fail("send needs --out NAME");

    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(operands.front(), messages, error)) return Complain(error);

    RtMidiPorts ports(kClientName);
    MidiTools midi(OpenOutput(ports, *outName), std::make_unique<NoInput>(), StderrReporter());
    for (const Bytes& message : messages)
        if (!midi.SendSysEx(message.data(), message.size())) return 1;
    return 0;
}
