// pelorin-vsynth: behaves like the SysEx side of a Nord Lead 3 on a pair of
// virtual MIDI ports, for tests, demos and users without the synth at hand.
// It holds one sound, answers the dump request with it, takes a valid patch
// message as its new sound, and logs every MIDI message it receives.

#include <RtMidi.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Sound.h"
#include "PatchMessage.h"
#include "PelorinVersion.h"
#include "SysExText.h"

#if defined(PELORIN_HAVE_JACK)
#include "JackWatch.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: pelorin-vsynth [--name NAME] [--log FILE] [--no-answer | --bad-checksum | --short] [--delay MS] [--leave]\n"
    "       pelorin-vsynth --help | --version\n"
    "\n"
    "Opens a virtual MIDI input and output port named NAME (default \"Pelorin Virtual NL3\")\n"
    "on the first MIDI system that works (ALSA sequencer, else JACK) and acts as the\n"
    "synth: answers the dump request F0 33 7F 09 30 04 00 F7 with its sound (at first\n"
    "\"Init Patch\") and takes every patch message whose checksum holds as its new sound.\n"
    "Each received MIDI message is logged as one line: seconds since start, then the\n"
    "bytes in hex (to standard output, or to FILE). \"ready\" goes to standard error\n"
    "once the ports are open. SIGINT or SIGTERM end it.\n"
    "\n"
    "  --no-answer     never answer the dump request\n"
    "  --bad-checksum  answer with the sound's checksum spoiled\n"
    "  --short         answer with a 10-byte SysEx message\n"
    "  --delay MS      wait MS milliseconds before answering\n"
    "  --leave         at the first dump request close the input, answer, and end, as a\n"
    "                  synth switched off or unplugged right then would\n";

constexpr const char* kClientOut = "pelorin-vsynth";
constexpr const char* kClientIn = "pelorin-vsynth-in";

// SIGINT and SIGTERM are blocked in every thread and picked up by the main
// loop: a handler could interrupt one of libjack's threads in a system call,
// which that thread does not survive, and the server then waits on us.
sigset_t g_stopSignals;
bool g_stopped = false;

void BlockStopSignals() {
    sigemptyset(&g_stopSignals);
    sigaddset(&g_stopSignals, SIGINT);
    sigaddset(&g_stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &g_stopSignals, nullptr);
}

// Main thread only.
bool StopRequested() {
    if (!g_stopped) {
        const timespec now{0, 0};
        g_stopped = sigtimedwait(&g_stopSignals, nullptr, &now) > 0;
    }
    return g_stopped;
}

struct Options {
    std::string name = "Pelorin Virtual NL3";
    std::string logPath;
    bool noAnswer = false;
    bool badChecksum = false;
    bool shortAnswer = false;
    bool leave = false;
    int delayMs = 0;
};

enum class Parsed { Run, Answered, Bad };

// --help and --version answer and end; a mistake gets one line and exit status 2.
Parsed ParseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> seen;
    std::string faultMode;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto bad = [&](const std::string& text) {
            std::fprintf(stderr, "pelorin-vsynth: %s\n", text.c_str());
            return Parsed::Bad;
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return Parsed::Answered;
        }
        if (arg == "--version") {
            std::fputs("pelorin-vsynth " PELORIN_VERSION "\n", stdout);
            return Parsed::Answered;
        }
        if (std::find(seen.begin(), seen.end(), arg) != seen.end())
            return bad("option " + arg + " is given more than once");
        seen.push_back(arg);
        std::string value;
        if (arg == "--name" || arg == "--log" || arg == "--delay") {
            if (i + 1 >= argc) return bad("option " + arg + " needs a value");
            value = argv[++i];
        }
        if (arg == "--name") {
            if (value.empty()) return bad("--name must not be empty");
            options.name = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--leave") {
            options.leave = true;
        } else if (arg == "--delay") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), options.delayMs);
            if (ec != std::errc() || end != value.data() + value.size() || options.delayMs < 0)
                return bad("--delay takes milliseconds, a whole number from 0, not '" + value + "'");
        } else if (arg == "--no-answer" || arg == "--bad-checksum" || arg == "--short") {
            if (!faultMode.empty()) return bad(faultMode + " and " + arg + " exclude each other");
            faultMode = arg;
            options.noAnswer = arg == "--no-answer";
            options.badChecksum = arg == "--bad-checksum";
            options.shortAnswer = arg == "--short";
        } else {
            std::fprintf(stderr, "pelorin-vsynth: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return Parsed::Bad;
        }
    }
    return Parsed::Run;
}

struct Arrival {
    Clock::time_point when;
    Bytes bytes;
};

// Messages go from RtMidi's thread to the main thread, which does the slow
// work (logging, answering): JACK calls us from its process cycle.
class Inbox {
public:
    void Push(Arrival arrival) {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(arrival));
        }
        m_ready.notify_one();
    }

    bool Pop(Arrival& arrival, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, timeout, [this] { return !m_queue.empty(); })) return false;
        arrival = std::move(m_queue.front());
        m_queue.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Arrival> m_queue;
};

void OnMessage(double, std::vector<unsigned char>* message, void* inbox) {
    if (message != nullptr && !message->empty()) static_cast<Inbox*>(inbox)->Push({Clock::now(), *message});
}

// Errors of RtMidi (on any of its threads) are told, never thrown.
std::atomic<bool> g_midiFailed{false};
void OnMidiError(RtMidiError::Type type, const std::string& text, void*) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) g_midiFailed.store(true);
    std::fprintf(stderr, "pelorin-vsynth: %s\n", text.c_str());
}

struct Ports {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::unique_ptr<RtMidiOut> out;
    std::unique_ptr<RtMidiIn> in;
};

bool SystemPresent(RtMidi::Api api) {
    switch (api) {
        case RtMidi::LINUX_ALSA: {
            std::error_code ec;
            return std::filesystem::exists("/dev/snd/seq", ec);
        }
        case RtMidi::UNIX_JACK:
#if defined(PELORIN_HAVE_JACK)
            return JackWatch::ServerAnswers("pelorin-vsynth probe");
#else
            return true;
#endif
        case RtMidi::RTMIDI_DUMMY:
            return false;
        default:
            return true;
    }
}

// The ALSA sequencer first, then JACK, then whatever else RtMidi has.
bool OpenPorts(const std::string& name, Inbox& inbox, Ports& ports) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    std::stable_sort(apis.begin(), apis.end(), [](RtMidi::Api a, RtMidi::Api b) {
        const auto rank = [](RtMidi::Api api) {
            return api == RtMidi::LINUX_ALSA ? 0 : api == RtMidi::UNIX_JACK ? 1 : 2;
        };
        return rank(a) < rank(b);
    });
    for (const RtMidi::Api api : apis) {
        if (!SystemPresent(api)) continue;
        try {
            g_midiFailed.store(false);
            auto out = std::make_unique<RtMidiOut>(api, kClientOut);
            out->setErrorCallback(OnMidiError);
            out->openVirtualPort(name);
            auto in = std::make_unique<RtMidiIn>(api, kClientIn);
            in->setErrorCallback(OnMidiError);
            in->ignoreTypes(false, false, false);
            in->setCallback(OnMessage, &inbox);
            in->openVirtualPort(name);
            if (g_midiFailed.load()) continue;
            ports.api = api;
            ports.out = std::move(out);
            ports.in = std::move(in);
            return true;
        } catch (const RtMidiError& e) {
            std::fprintf(stderr, "pelorin-vsynth: %s: %s\n", RtMidi::getApiDisplayName(api).c_str(),
                         e.getMessage().c_str());
        }
    }
    return false;
}

#if defined(PELORIN_HAVE_JACK)
bool Listed(const std::vector<std::string>& ports, const std::string& name) {
    const std::string tail = ":" + name;
    return std::any_of(ports.begin(), ports.end(), [&](const std::string& port) {
        return port.size() > tail.size() && port.compare(port.size() - tail.size(), std::string::npos, tail) == 0;
    });
}

// JACK shows new ports in its lists only some cycles after they were made:
// "ready" must mean that others can find both ports.
bool WaitUntilListed(const JackWatch& jack, const std::string& name) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!(Listed(jack.MidiPorts(true), name) && Listed(jack.MidiPorts(false), name))) {
        if (StopRequested() || Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
#endif

std::string ApiName(RtMidi::Api api) {
    switch (api) {
        case RtMidi::LINUX_ALSA:
            return "ALSA";
        case RtMidi::UNIX_JACK:
            return "JACK";
        default:
            return RtMidi::getApiDisplayName(api);
    }
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string NameOf(const Bytes& message) {
    return std::string(message.begin() + nl3::kNameOffset, message.begin() + nl3::kNameOffset + nl3::kNameLength);
}

// Waits, but not past a stop request.
void Wait(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (!StopRequested() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Bytes Answer(const Bytes& sound, const Options& options) {
    if (options.shortAnswer) {
        Bytes answer(sound.begin(), sound.begin() + 9);
        answer.push_back(0xF7);
        return answer;
    }
    Bytes answer = sound;
    // Message byte 259 carries the checksum's two lowest bits in its bits 6
    // and 5: flipping 0x20 spoils the checksum and nothing else.
    if (options.badChecksum) answer[259] ^= 0x20;
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    switch (ParseOptions(argc, argv, options)) {
    case Parsed::Run:
        break;
    case Parsed::Answered:
        return 0;
    case Parsed::Bad:
        return 2;
    }

    std::FILE* log = stdout;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "w");
        if (log == nullptr) {
            std::fprintf(stderr, "pelorin-vsynth: cannot create %s\n", options.logPath.c_str());
            return 1;
        }
    }

    BlockStopSignals();  // before any thread is made

    const Clock::time_point start = Clock::now();
    const Sound::Message init = Sound().ToMessage();
    Bytes sound(init.begin(), init.end());

    Inbox inbox;
    Ports ports;
    if (!OpenPorts(options.name, inbox, ports)) {
        std::fputs("pelorin-vsynth: no MIDI system could open virtual ports (no ALSA sequencer, no JACK server?)\n",
                   stderr);
        return 1;
    }
#if defined(PELORIN_HAVE_JACK)
    std::unique_ptr<JackWatch> jack;
    if (ports.api == RtMidi::UNIX_JACK) {
        std::string error;
        jack = JackWatch::Open("pelorin-vsynth watch", error);
        if (!jack || !WaitUntilListed(*jack, options.name)) {
            std::fputs("pelorin-vsynth: the ports do not show in JACK's lists\n", stderr);
            return 1;
        }
    }
#endif

    // The clock reading lets another process on this machine turn the log's
    // times into its own steady-clock times.
    std::fprintf(stderr, "pelorin-vsynth: ready (%s, \"%s\", clock %.6f)\n", ApiName(ports.api).c_str(),
                 options.name.c_str(), Seconds(start.time_since_epoch()));
    std::fflush(stderr);

    int status = 0;
    while (!StopRequested()) {
#if defined(PELORIN_HAVE_JACK)
        if (jack && !jack->ServerRunning()) {
            std::fputs("pelorin-vsynth: the JACK server has stopped\n", stderr);
            status = 1;
            break;
        }
#endif
        Arrival arrival;
        if (!inbox.Pop(arrival, std::chrono::milliseconds(20))) continue;
        std::fprintf(log, "%.6f %s\n", Seconds(arrival.when - start), HexLine(arrival.bytes).c_str());
        std::fflush(log);

        const Bytes& m = arrival.bytes;
        if (std::equal(m.begin(), m.end(), kDumpRequest.begin(), kDumpRequest.end())) {
            if (options.noAnswer) continue;
            if (options.delayMs > 0) Wait(std::chrono::milliseconds(options.delayMs));
            if (StopRequested()) break;
            // Gone for whoever sends to us before the answer is even out, so
            // that nothing sent after the answer can reach us.
            if (options.leave) ports.in.reset();
            const Bytes answer = Answer(sound, options);
            try {
                ports.out->sendMessage(&answer);
            } catch (const RtMidiError& e) {
                std::fprintf(stderr, "pelorin-vsynth: %s\n", e.getMessage().c_str());
            }
            if (options.leave) {
                // Long enough for the answer to leave through RtMidi's queue.
                Wait(std::chrono::milliseconds(100));
                break;
            }
        } else if (m.front() == 0xF0) {
            const PatchCheckResult check = CheckPatchMessage(m.data(), m.size());
            if (check.status == PatchCheck::Ok) {
                sound = m;
                std::fprintf(stderr, "pelorin-vsynth: new sound \"%s\"\n", NameOf(sound).c_str());
            } else {
                std::fprintf(stderr, "pelorin-vsynth: ignored a SysEx message of %zu bytes: %s\n", m.size(),
                             Describe(check, m.size()).c_str());
            }
            std::fflush(stderr);
        }
    }

    ports.in.reset();
    ports.out.reset();
    if (log != stdout) std::fclose(log);
    return status;
}
