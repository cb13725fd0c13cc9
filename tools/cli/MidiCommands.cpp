#include "MidiCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliIo.h"
#include "MidiTools.h"
#include "PatchMessage.h"
#include "RtMidiPorts.h"

namespace {

constexpr const char* kClientName = "pelorin-cli";
// Room for more than a sound, so that an overlong answer shows as such.
constexpr std::size_t kReceiveCapacity = 4096;

int Fail(const std::string& message) {
    std::cerr << "pelorin-cli: " << message << '\n';
    return 1;
}

struct UsageError {
    std::string message;
};

// Options NAME VALUE and plain operands, in any order.
struct Parsed {
    std::optional<std::string> in;
    std::optional<std::string> out;
    std::optional<std::string> file;
    std::vector<std::string> operands;
};

Parsed Parse(const std::vector<std::string>& args) {
    Parsed p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* target = a == "--in"    ? &p.in
                                             : a == "--out" ? &p.out
                                             : a == "-o"    ? &p.file
                                                            : nullptr;
        if (target != nullptr) {
            if (i + 1 >= args.size()) throw UsageError{"option " + a + " needs a value"};
            *target = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option '" + a + "'"};
        } else {
            p.operands.push_back(a);
        }
    }
    return p;
}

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
        throw UsageError{"no MIDI " + kind + " device matches '" + name + "'; the " + kind +
                         " devices are: " + List(ports)};
    std::vector<MidiPortInfo> candidates;
    for (const MidiPortInfo* p : found) candidates.push_back(*p);
    throw UsageError{"'" + name + "' matches several MIDI " + kind + " devices: " + List(candidates)};
}

MidiTools::Reporter StderrReporter() {
    return [](const std::string& text) { std::cerr << "pelorin-cli: " << text << '\n'; };
}

std::unique_ptr<MidiOutDevice> OpenOutput(RtMidiPorts& ports, const std::string& name) {
    const std::vector<MidiPortInfo> outputs = ports.Outputs();
    const MidiPortInfo& port = Pick(outputs, name, "Out");
    std::string error;
    std::unique_ptr<MidiOutDevice> device = ports.OpenOutput(port, error);
    if (!device) throw UsageError{"cannot open MIDI Out device '" + port.label + "': " + error};
    return device;
}

std::unique_ptr<MidiInDevice> OpenInput(RtMidiPorts& ports, const std::string& name) {
    const std::vector<MidiPortInfo> inputs = ports.Inputs();
    const MidiPortInfo& port = Pick(inputs, name, "In");
    std::string error;
    std::unique_ptr<MidiInDevice> device = ports.OpenInput(port, error);
    if (!device) throw UsageError{"cannot open MIDI In device '" + port.label + "': " + error};
    return device;
}

// Sending needs no input, but MidiTools only sends when it holds both.
class NoInput final : public MidiInDevice {
public:
    void SetHandler(Handler) override {}
};

int Ports(const std::vector<std::string>& args) {
    const Parsed p = Parse(args);
    if (!p.operands.empty() || p.in || p.out || p.file) throw UsageError{"ports takes no arguments"};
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

int Receive(const std::vector<std::string>& args) {
    const Parsed p = Parse(args);
    if (!p.operands.empty()) throw UsageError{"unexpected argument '" + p.operands.front() + "'"};
    if (!p.in || !p.out) throw UsageError{"receive needs --in NAME and --out NAME"};

    RtMidiPorts ports(kClientName);
    auto out = OpenOutput(ports, *p.out);
    auto in = OpenInput(ports, *p.in);
    MidiTools midi(std::move(out), std::move(in), StderrReporter());

    if (!midi.SendSysEx(kDumpRequest.data(), kDumpRequest.size())) return 1;
    Bytes buffer(kReceiveCapacity);
    const std::size_t length = midi.ReceiveSysEx(buffer.data(), buffer.size());
    if (length == 0)
        return Fail(
            "no answer from the synth within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MidiTools::kReceiveTimeout).count()) +
            " s");
    buffer.resize(length);
    const PatchCheckResult check = CheckPatchMessage(buffer.data(), buffer.size());
    if (check.status != PatchCheck::Ok)
        return Fail("the synth's answer is not a usable sound: " + Describe(check, length));

    std::string error;
    if (!WriteMessages({buffer}, p.file.value_or(""), error)) return Fail(error);
    return 0;
}

int Send(const std::vector<std::string>& args) {
    const Parsed p = Parse(args);
    if (p.in) throw UsageError{"send takes no --in"};
    if (p.file) throw UsageError{"send takes no -o"};
    if (p.operands.size() != 1) throw UsageError{"send needs exactly one FILE"};
    if (!p.out) throw UsageError{"send needs --out NAME"};

    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(p.operands.front(), messages, error)) return Fail(error);

    RtMidiPorts ports(kClientName);
    MidiTools midi(OpenOutput(ports, *p.out), std::make_unique<NoInput>(), StderrReporter());
    for (const Bytes& message : messages)
        if (!midi.SendSysEx(message.data(), message.size())) return 1;
    return 0;
}

int Run(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    try {
        return command(args);
    } catch (const UsageError& e) {
        return Fail(e.message);
    }
}

}  // namespace

int RunPorts(const std::vector<std::string>& args) {
    return Run(Ports, args);
}
int RunReceive(const std::vector<std::string>& args) {
    return Run(Receive, args);
}
int RunSend(const std::vector<std::string>& args) {
    return Run(Send, args);
}
