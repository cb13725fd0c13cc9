// Transfer times of a MIDI system itself, through RtMidi alone (none of the
// program's transport), against pelorin-vsynth on whichever system it opens
// its ports: the ALSA sequencer when there is one, else JACK (jackd2, or
// PipeWire when started through pw-jack). scripts/bench-midi-systems.sh runs
// it on each system.
//   answer  dump request out until the synth's 261-byte answer is in our
//           input callback
//   send    a 261-byte sound out until the synth has it (the synth's log
//           gives its arrival on the shared steady clock)
// Prints min, median, 90th percentile and max in milliseconds, and how many
// rounds got no answer (or no arrival) within 3 s.
//
//   bench_midi_systems [ROUNDS]

#include <RtMidi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NL3Patch.h"
#include "PatchMessage.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr auto kBound = std::chrono::seconds(3);

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The synth as a child process with its stdout and stderr in files; it is
// stopped when this ends.
class Synth {
public:
    Synth(const std::filesystem::path& dir, const std::string& name) : m_err(dir / "vsynth.err"), m_log(dir / "vsynth.log") {
        const std::string log = m_log.string();
        const std::vector<std::string> argv{PELORIN_VSYNTH, "--name", name, "--log", log};
        const std::string out = (dir / "vsynth.out").string();
        const std::string err = m_err.string();
        m_pid = fork();
        if (m_pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0) _exit(127);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Synth() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    std::string Err() const { return ReadAll(m_err); }
    std::string Log() const { return ReadAll(m_log); }

private:
    std::filesystem::path m_err;
    std::filesystem::path m_log;
    pid_t m_pid = -1;
};

bool WaitFor(const std::function<bool()>& condition, Clock::duration bound) {
    const auto end = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Print(const char* name, std::vector<double> ms, int lost) {
    if (ms.empty()) {
        std::printf("%-7s no samples, %d lost\n", name, lost);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    std::printf("%-7s n=%-4zu lost=%-3d min %8.2f  median %8.2f  p90 %8.2f  max %8.2f ms\n", name, ms.size(), lost,
                ms.front(), at(0.5), at(0.9), ms.back());
}

// The synth's port in RtMidi's list: ALSA appends the client and port
// numbers to the name, JACK puts the client's name in front.
bool Open(RtMidi& midi, const std::string& synth, const std::string& portName) {
    for (unsigned i = 0; i < midi.getPortCount(); ++i)
        if (midi.getPortName(i).find(synth) != std::string::npos) {
            midi.openPort(i, portName);
            return midi.isPortOpen();
        }
    return false;
}

// The synth's answers, as our input callback sees them.
class Answers {
public:
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        if (message == nullptr || message->size() != NL3Patch::kMessageLength) return;
        auto* answers = static_cast<Answers*>(self);
        {
            const std::lock_guard lock(answers->m_mutex);
            answers->m_at = Clock::now();
            ++answers->m_count;
        }
        answers->m_arrived.notify_one();
    }

    // Waits for the answer after the `seen`-th; its arrival time, or none.
    bool WaitNext(int seen, Clock::time_point& at) {
        std::unique_lock lock(m_mutex);
        if (!m_arrived.wait_for(lock, kBound, [&] { return m_count > seen; })) return false;
        at = m_at;
        return true;
    }

    int Count() {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    Clock::time_point m_at;
    int m_count = 0;
};

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Spaces rounds out unevenly, so that they do not keep one phase of the
// system's period.
void Gap(int round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 7));
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));

    const auto dir = std::filesystem::temp_directory_path() / ("pelorin-bench-systems-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string name = "pelorin-bench-" + std::to_string(getpid());
    int status = 1;
    {
        Synth synth(dir, name);
        // "pelorin-vsynth: ready (ALSA, "NAME", clock 123.456789)"
        std::string ready;
        if (!WaitFor(
                [&] {
                    const std::string err = synth.Err();
                    const std::size_t at = err.find("ready (");
                    if (at == std::string::npos || err.find('\n', at) == std::string::npos) return false;
                    ready = err.substr(at, err.find('\n', at) - at);
                    return true;
                },
                std::chrono::seconds(20))) {
            std::fprintf(stderr, "bench_midi_systems: pelorin-vsynth did not get ready:\n%s", synth.Err().c_str());
            std::filesystem::remove_all(dir);
            return 1;
        }
        const bool alsa = ready.compare(7, 5, "ALSA,") == 0;
        const RtMidi::Api api = alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
        const double synthClock = std::atof(ready.c_str() + ready.find("clock ") + 6);

        try {
            RtMidiOut out(api, "pelorin-bench");
            RtMidiIn in(api, "pelorin-bench-in");
            in.ignoreTypes(false, true, true);
            Answers answers;
            in.setCallback(&Answers::OnMessage, &answers);
            if (!Open(out, name, "out") || !Open(in, name, "in")) throw RtMidiError("the synth's ports are not listed");

            // Over JACK a new connection carries messages only some cycles
            // later: ask until the synth answers once.
            std::vector<unsigned char> request(kDumpRequest.begin(), kDumpRequest.end());
            bool live = false;
            for (int i = 0; i < 10 && !live; ++i) {
                const int seen = answers.Count();
                out.sendMessage(&request);
                Clock::time_point ignored;
                live = answers.WaitNext(seen, ignored);
            }
            if (!live) throw RtMidiError("the synth does not answer");

            std::vector<double> answer;
            int answerLost = 0;
            for (int i = 0; i < rounds; ++i) {
                const int seen = answers.Count();
                const auto t0 = Clock::now();
                out.sendMessage(&request);
                Clock::time_point at;
                if (answers.WaitNext(seen, at))
                    answer.push_back(Ms(at - t0).count());
                else
                    ++answerLost;
                Gap(i);
            }

            NL3Patch patch;
            const std::vector<unsigned char> sound(patch.BuildMessage(), patch.BuildMessage() + patch.GetMessageLength());
            std::vector<double> send;
            int sendLost = 0;
            int lines = LineCount(synth.Log());
            for (int i = 0; i < rounds; ++i) {
                const double t0 = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
                out.sendMessage(&sound);
                std::string log;
                if (WaitFor(
                        [&] {
                            log = synth.Log();
                            return LineCount(log) > lines;
                        },
                        kBound)) {
                    lines = LineCount(log);
                    // The last line: "SECONDS F0 33 ...".
                    const std::size_t begin = log.rfind('\n', log.size() - 2);
                    const double arrived = synthClock + std::atof(log.c_str() + (begin == std::string::npos ? 0 : begin + 1));
                    send.push_back((arrived - t0) * 1000.0);
                } else {
                    ++sendLost;
                }
                Gap(i);
            }

            std::printf("system  %s: %s\n", alsa ? "ALSA sequencer" : "JACK", ready.c_str());
            Print("answer", answer, answerLost);
            Print("send", send, sendLost);
            status = answer.empty() || send.empty() ? 1 : 0;
        } catch (const RtMidiError& e) {
            std::fprintf(stderr, "bench_midi_systems: %s\n", e.getMessage().c_str());
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
