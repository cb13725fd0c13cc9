// pelorin-cli: the patch engine from the command line, for scripting, batch
// work and checking what the window would send.

#include <charconv>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliIo.h"
#include "MidiCommands.h"
#include "NL3Patch.h"

namespace {

constexpr const char* kUsage =
    "usage: pelorin-cli COMMAND [options]\n"
    "\n"
    "  init                         the message of a freshly built patch\n"
    "  randomize [--seed N] [--morph LIST | --no-morph] [--date YY/MM/DD] [--count K]\n"
    "                               new random sounds; LIST is a comma list of\n"
    "                               wheel,aftertouch,velocity,keyboard (default: all)\n"
    "  panic FILE                   the quiet \"!Panic!\" version of the sound in FILE\n"
    "  decode FILE [--json]         the name and all 234 parameters of the sound in FILE\n"
    "  ports                        the MIDI input and output devices\n"
    "  receive --in NAME --out NAME [-o FILE]\n"
    "                               asks the synth for its current sound\n"
    "  send FILE --out NAME         sends every sound in FILE to the synth\n"
    "\n"
    "FILE may be - for standard input. With -o FILE the messages are written as\n"
    "raw SysEx (.syx); otherwise each goes to standard output as one line of hex.\n";

std::uint64_t ParseNumber(const std::string& text, const std::string& option, std::uint64_t min, std::uint64_t max) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        Fail(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" +
             text + "'");
    return value;
}

struct Morph {
    bool wheel = true;
    bool aftertouch = true;
    bool velocity = true;
    bool keyboard = true;
};

Morph ParseMorph(const std::string& list) {
    Morph m{false, false, false, false};
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item == "wheel")
            m.wheel = true;
        else if (item == "aftertouch")
            m.aftertouch = true;
        else if (item == "velocity")
            m.velocity = true;
        else if (item == "keyboard")
            m.keyboard = true;
        else
            Fail("--morph takes a comma list of wheel,aftertouch,velocity,keyboard, not '" + item + "'");
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return m;
}

bool IsDateText(const std::string& text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

Bytes MessageOf(NL3Patch& patch) {
    const unsigned char* m = patch.BuildMessage();
    return Bytes(m, m + patch.GetMessageLength());
}

int Output(const std::vector<Bytes>& messages, const std::optional<std::string>& outPath) {
    std::string error;
    return WriteMessages(messages, outPath.value_or(""), error) ? 0 : Complain(error);
}

int RunInit(Args args) {
    const auto out = args.Value("-o");
    args.Operands(0);
    NL3Patch patch;
    return Output({MessageOf(patch)}, out);
}

int RunRandomize(Args args) {
    const auto seed = args.Value("--seed");
    const auto morphList = args.Value("--morph");
    const bool noMorph = args.Flag("--no-morph");
    const auto date = args.Value("--date");
    const auto count = args.Value("--count");
    const auto out = args.Value("-o");
    args.Operands(0);

    if (morphList && noMorph) Fail("--morph and --no-morph exclude each other");
    Morph morph = morphList ? ParseMorph(*morphList) : Morph{};
    if (noMorph) morph = Morph{false, false, false, false};
    if (date && !IsDateText(*date)) Fail("--date takes YY/MM/DD, not '" + *date + "'");
    const std::uint64_t times = count ? ParseNumber(*count, "--count", 1, 100000) : 1;

    // The seed stands for the calendar time that building the patch sees.
    const std::time_t now = seed ? static_cast<std::time_t>(ParseNumber(*seed, "--seed", 0, UINT32_MAX))
                                 : std::time(nullptr);
    NL3Patch patch(now);
    std::vector<Bytes> messages;
    messages.reserve(times);
    for (std::uint64_t i = 0; i < times; ++i) {
        if (date)
            patch.Randomize(morph.wheel, morph.aftertouch, morph.velocity, morph.keyboard, *date);
        else
            patch.Randomize(morph.wheel, morph.aftertouch, morph.velocity, morph.keyboard);
        messages.push_back(MessageOf(patch));
    }
    return Output(messages, out);
}

std::vector<Bytes> ReadPatches(const std::string& path) {
    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(path, messages, error)) throw UsageError{error};
    return messages;
}

int RunPanic(Args args) {
    const auto out = args.Value("-o");
    const std::string path = args.Operands(1)[0];
    std::vector<Bytes> result;
    for (const Bytes& message : ReadPatches(path)) {
        NL3Patch patch;
        patch.Decode(message.data(), message.size(), true);
        patch.ApplyPanic();
        result.push_back(MessageOf(patch));
    }
    return Output(result, out);
}

std::string JsonString(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20 || u >= 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            s += "\\u00";
            s += kDigits[u >> 4];
            s += kDigits[u & 0x0F];
        } else {
            s += c;
        }
    }
    return s + "\"";
}

int RunDecode(Args args) {
    const bool json = args.Flag("--json");
    const std::string path = args.Operands(1)[0];
    for (const Bytes& message : ReadPatches(path)) {
        NL3Patch patch;
        patch.Decode(message.data(), message.size(), true);
        if (json) {
            std::cout << "{\"name\":" << JsonString(patch.GetName()) << ",\"params\":[";
            for (int i = 0; i < patch.GetParamCount(); ++i) {
                const PatchParam* p = patch.GetParam(i);
                std::cout << (i ? "," : "") << "{\"index\":" << i << ",\"label\":" << JsonString(p->name)
                          << ",\"value\":" << *p->value << '}';
            }
            std::cout << "]}\n";
        } else {
            std::cout << "name\t" << patch.GetName() << '\n';
            for (int i = 0; i < patch.GetParamCount(); ++i) {
                const PatchParam* p = patch.GetParam(i);
                std::cout << i << '\t' << p->name << '\t' << *p->value << '\n';
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "-h" || command == "--help" || command == "help") {
            std::cout << kUsage;
            return 0;
        }
        if (command == "init") return RunInit(Args(args));
        if (command == "randomize") return RunRandomize(Args(args));
        if (command == "panic") return RunPanic(Args(args));
        if (command == "decode") return RunDecode(Args(args));
        if (command == "ports") return RunPorts(args);
        if (command == "receive") return RunReceive(args);
        if (command == "send") return RunSend(args);
        Fail("unknown command '" + command + "' (see pelorin-cli --help)");
    } catch (const UsageError& e) {
        std::cerr << "pelorin-cli: " << e.message << '\n';
        return 1;
    }
}
