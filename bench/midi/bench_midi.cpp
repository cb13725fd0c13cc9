// Transfer times of the MIDI transport over JACK, against pelorin-vsynth:
//   send      SendSysEx of a 261-byte sound until the synth has it (the
//             synth's log gives its arrival time on the shared steady clock)
//   answer    dump request out, the synth's 261-byte answer in, at the ports
//   receive   SendSysEx of the dump request plus ReceiveSysEx, as the window's
//             Receive command does it (with its 500 ms polling)
//   cli       a whole `pelorin-cli receive` as a process
//   batch     a whole `pelorin-cli send` of 100 sounds at the default pacing,
//             next to the time a MIDI cable needs for them (100 x 83.5 ms)
// Prints min, median, 90th percentile and max in milliseconds.

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MidiTools.h"
#include "NL3Patch.h"
#include "PatchMessage.h"
#include "RtMidiPorts.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Seconds since the steady clock's own epoch, so the result can be set against the clock reading
// the synth prints.
double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// A file that is missing or cannot be opened reads as an empty string, so the polling callers can
// start before the synth has created its files.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with stdout and stderr in files; returns its pid.
pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err) {
    // The pointers refer to the strings in argv and a null ends the list, as execv requires.
    // Building it before fork leaves the child only open, dup2 and execv to do.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // O_TRUNC matters because rounds reuse the same file names: each file holds only the
        // latest run.
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves without flushing stdio buffers copied from
        // the parent, and the 127 reaches the parent through waitpid as a failed run.
        _exit(127);
    }
    return pid;
}

// Polls every 200 microseconds. The condition is tested before the deadline, so it runs at least
// once, and it is not called again after returning true; callers rely on that to store results
// inside it.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Takes the samples by value, so sorting them here leaves the caller's vector in the order the
// rounds ran.
void Print(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-8s no samples\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    // The index is rounded down, with no interpolation. With 50 samples, 0.5 * 49 = 24.5 picks
    // index 24 and 0.9 * 49 = 44.1 picks index 44.
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    std::printf("%-8s n=%-4zu min %8.2f  median %8.2f  p90 %8.2f  max %8.2f ms\n", name, ms.size(), ms.front(), at(0.5),
                at(0.9), ms.back());
}

// Matches the end of the port name, which must be longer than the text sought. The result points
// into the given vector, which must therefore outlive it; null means no match.
const MidiPortInfo* Find(const std::vector<MidiPortInfo>& ports, const std::string& name) {
    for (const MidiPortInfo& p : ports)
        if (p.name.size() > name.size() && p.name.compare(p.name.size() - name.size(), name.size(), name) == 0)
            return &p;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    // Text that is not a number gives 0 from atoi, which becomes 1 round, as do negative values.
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));

    const auto dir = std::filesystem::temp_directory_path() / ("pelorin-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string name = "pelorin-bench-" + std::to_string(getpid());
    const auto log = dir / "vsynth.log";
    const pid_t synth =
        Start({PELORIN_VSYNTH, "--name", name, "--log", log.string()}, dir / "vsynth.out", dir / "vsynth.err");
    double synthClock = 0;
    // The synth reports its clock on stderr; the number starts 6 characters after the match, past
    // "clock ". That reading is the base for the arrival times in its log.
    if (!WaitFor(
            [&] {
                const std::string err = ReadAll(dir / "vsynth.err");
                const std::size_t at = err.find("clock ");
                if (at == std::string::npos) return false;
                synthClock = std::atof(err.c_str() + at + 6);
                return true;
            },
            std::chrono::seconds(15))) {
        std::cerr << "bench_midi: pelorin-vsynth did not start (is a JACK server running?)\n"
                  << ReadAll(dir / "vsynth.err");
        kill(synth, SIGTERM);
        return 1;
    }

    RtMidiPorts ports("pelorin-bench");
    // Both lists are kept in variables because Find returns pointers into them.
    const std::vector<MidiPortInfo> outputs = ports.Outputs();
    const std::vector<MidiPortInfo> inputs = ports.Inputs();
    const MidiPortInfo* out = Find(outputs, ":" + name);
    const MidiPortInfo* in = Find(inputs, ":" + name);
    std::string error;
    std::unique_ptr<MidiOutDevice> outDevice = out ? ports.OpenOutput(*out, error) : nullptr;
    std::unique_ptr<MidiInDevice> inDevice = in ? ports.OpenInput(*in, error) : nullptr;
    if (!outDevice || !inDevice) {
        std::cerr << "bench_midi: cannot open the synth's ports: " << error << '\n';
        kill(synth, SIGTERM);
        return 1;
    }

    std::string period = "?";
    // JackNoStartServer keeps this from launching a server just to ask for its period; without a
    // client the text stays "?". For example, 256 frames at 48000 Hz give 5.33 ms.
    if (jack_client_t* c = jack_client_open("pelorin-bench period", JackNoStartServer, nullptr)) {
        char text[64];
        std::snprintf(text, sizeof text, "%u frames at %u Hz = %.2f ms", jack_get_buffer_size(c),
                      jack_get_sample_rate(c), 1000.0 * jack_get_buffer_size(c) / jack_get_sample_rate(c));
        period = text;
        jack_client_close(c);
    }

    NL3Patch patch;
    const unsigned char* sound = patch.BuildMessage();

    // answer: at the device level, the answer's arrival taken in the callback.
    std::atomic<long long> answerAt{0};
    // The handler stores the arrival time itself, so the polling step in WaitFor does not add to
    // the measured time. Zero stands for no answer yet, hence the reset before each request.
    inDevice->SetHandler([&](const unsigned char* data, std::size_t length) {
        if (length == NL3Patch::kMessageLength && data[0] == 0xF0)
            answerAt.store(Clock::now().time_since_epoch().count());
    });
    std::vector<double> answer;
    for (int i = 0; i < rounds; ++i) {
        answerAt.store(0);
        const auto t0 = Clock::now();
        if (!outDevice->Send(kDumpRequest.data(), kDumpRequest.size()).Ok()) break;
        // A round with no answer within 3 s adds no sample, which shows as a smaller n in the
        // output.
        if (!WaitFor([&] { return answerAt.load() != 0; }, std::chrono::seconds(3))) continue;
        answer.push_back(Ms(Clock::duration(answerAt.load()) - t0.time_since_epoch()).count());
        // Pauses of 3 to 9 ms keep the rounds from all starting at the same phase of the JACK
        // period.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + i % 7));
    }
    // Detaches the measuring callback before MidiTools takes over the device.
    inDevice->SetHandler({});

    // Both device pointers are null after this move; all later traffic from this process goes
    // through midi.
    MidiTools midi(std::move(outDevice), std::move(inDevice),
                   [](const std::string& text) { std::cerr << "bench_midi: " << text << '\n'; });

    // send: the synth logs the arrival; its clock reading at start turns the
    // log's times into ours.
    std::vector<double> send;
    const auto countLines = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    // The log may already hold lines from the answer rounds, so only growth beyond this count
    // marks an arrival.
    std::size_t lines = countLines(ReadAll(log));
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        if (!midi.SendSysEx(sound, NL3Patch::kMessageLength).Ok()) break;
        std::string last;
        if (!WaitFor(
                [&] {
                    const std::string text = ReadAll(log);
                    const std::size_t count = countLines(text);
                    if (count <= lines) return false;
                    lines = count;
                    const std::size_t end = text.rfind('\n');
                    // Searching from before the final newline finds the end of the previous line.
                    // In "1.5 F0\n2.5 F0\n" end is 13 and begin is 6, so the last line starts at
                    // 7; a single line has no earlier newline and starts at 0.
                    const std::size_t begin = text.rfind('\n', end - 1);
                    last = text.substr(begin == std::string::npos ? 0 : begin + 1, end);
                    return true;
                },
                std::chrono::seconds(3)))
            continue;
        // Log times count from the synth's clock reading. A reading of 100.0 and a log time of 2.5
        // mean arrival at 102.5; sent at 102.498, that is 2 ms.
        send.push_back((synthClock + std::atof(last.c_str()) - Seconds(t0)) * 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + i % 7));
    }

    std::vector<double> receive;
    // Receiving with its 500 ms polling and starting whole processes are slow, so these rounds
    // stop at 10.
    const int slowRounds = std::min(rounds, 10);
    std::vector<unsigned char> buffer(NL3Patch::kMessageLength);
    for (int i = 0; i < slowRounds; ++i) {
        const auto t0 = Clock::now();
        midi.SendSysEx(kDumpRequest.data(), kDumpRequest.size());
        if (midi.ReceiveSysEx(buffer.data(), buffer.size()) == NL3Patch::kMessageLength)
            receive.push_back(Ms(Clock::now() - t0).count());
    }

    std::vector<double> cli;
    for (int i = 0; i < slowRounds; ++i) {
        const auto t0 = Clock::now();
        const pid_t p = Start({PELORIN_CLI, "receive", "--in", name, "--out", name}, dir / "cli.out", dir / "cli.err");
        int status = 0;
        waitpid(p, &status, 0);
        // Only a run that exits with 0 counts; a failed start or a killed process would otherwise
        // pass for a fast transfer.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) cli.push_back(Ms(Clock::now() - t0).count());
    }

    constexpr int kBatch = 100;
    const std::filesystem::path batchFile = dir / "batch.syx";
    {
        // The sounds are made once, outside the timed part, with a fixed seed.
        const pid_t p = Start({PELORIN_CLI, "randomize", "--seed", "1", "--count", std::to_string(kBatch), "-o",
                               batchFile.string()},
                              dir / "make.out", dir / "make.err");
        waitpid(p, nullptr, 0);
    }
    std::vector<double> batch;
    // One batch lasts seconds at the cable's pace, so three runs at most.
    for (int i = 0; i < std::min(rounds, 3); ++i) {
        const auto t0 = Clock::now();
        const pid_t p = Start({PELORIN_CLI, "send", batchFile.string(), "--out", name}, dir / "batch.out",
                              dir / "batch.err");
        int status = 0;
        waitpid(p, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) batch.push_back(Ms(Clock::now() - t0).count());
    }
    // A MIDI byte takes 10 bits at 31250 baud, or 0.32 ms: 100 * 261 * 0.32 = 8352 ms.
    const double cable = kBatch * NL3Patch::kMessageLength * 0.32;

    std::printf("JACK period: %s\n", period.c_str());
    Print("send", send);
    Print("answer", answer);
    Print("receive", receive);
    Print("cli", cli);
    Print("batch", batch);
    if (!batch.empty())
        std::printf("batch of %d sounds: %.0f ms against %.0f ms on a MIDI cable: %.3f times the cable time\n", kBatch,
                    batch.front(), cable, batch.front() / cable);

    // The synth is stopped and reaped before its directory is removed, since it logs there.
    kill(synth, SIGTERM);
    waitpid(synth, nullptr, 0);
    std::filesystem::remove_all(dir);
    return 0;
}
