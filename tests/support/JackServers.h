#pragma once

// What the tests over a real JACK server share: pelorin-vsynth as a process
// under a name of the test's own, and servers of the test's own that it stops
// and starts again under its clients (a jackd, or on PipeWire's libjack a
// PipeWire). The includer links pelorin_midi and defines PELORIN_VSYNTH as
// the path of pelorin-vsynth.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "JackWatch.h"
#include "Process.h"

// Unique on the server: the test's name and this process.
inline std::string UniqueName(const std::string& suffix = "") {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("pvs-") + info->name() + "-" + std::to_string(getpid()) + suffix;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
    return name;
}

// pelorin-vsynth, logging what it receives into the test's folder.
class VSynth {
public:
    VSynth(const TempDir& dir, const std::string& name, const std::vector<std::string>& options = {})
        : m_name(name), m_log(dir / (name + ".log")) {
        std::vector<std::string> argv{PELORIN_VSYNTH, "--name", name, "--log", m_log.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        m_process = std::make_unique<Process>(argv, dir / (name + ".out"), dir / (name + ".err"));
        m_ready = WaitUntil([this] { return m_process->Err().find("pelorin-vsynth: ready") != std::string::npos; });
    }

    bool Ready() const { return m_ready; }
    const std::string& Name() const { return m_name; }
    Process& Proc() { return *m_process; }

    // The received messages in hex, without their times.
    std::vector<std::string> Received() const {
        std::vector<std::string> messages;
        for (const std::string& line : Lines(ReadFile(m_log))) {
            const std::size_t blank = line.find(' ');
            messages.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
        }
        return messages;
    }

    bool WaitForMessages(std::size_t count) const {
        return WaitUntil([&] { return Received().size() >= count; });
    }

    // When each message arrived, in seconds since the synth started.
    std::vector<double> Times() const {
        std::vector<double> times;
        for (const std::string& line : Lines(ReadFile(m_log))) times.push_back(std::stod(line));
        return times;
    }

private:
    std::string m_name;
    std::filesystem::path m_log;
    std::unique_ptr<Process> m_process;
    bool m_ready = false;
};

// Sets an environment variable of this process and of what it starts, and
// puts the old value back afterwards.
struct ScopedEnv {
    ScopedEnv(std::string variable, const std::string& value) : name(std::move(variable)) {
        if (const char* was = std::getenv(name.c_str())) old = was;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    std::string name;
    std::optional<std::string> old;
};

// A server stopped under its clients leaves its semaphores and socket in
// /dev/shm; the name is the test's own, so everything with it goes.
struct ShmLeftovers {
    explicit ShmLeftovers(std::string name) : server(std::move(name)) {}
    ~ShmLeftovers() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().find(server) != std::string::npos)
                std::filesystem::remove(entry.path(), ec);
    }
    ShmLeftovers(const ShmLeftovers&) = delete;
    ShmLeftovers& operator=(const ShmLeftovers&) = delete;
    std::string server;
};

// A JACK server of the test's own, with the dummy driver, started as
// scripts/jack.sh starts the shared one.
//
// Without real-time scheduling a loaded machine makes clients miss cycles,
// and in its default asynchronous mode the server then drops the MIDI
// written in those cycles (seen: 38 of 500 sounds under three busy loops).
// A synchronous server (-S) waits for every client instead, so a test that
// counts every message uses one; it must not lose a client to SIGKILL,
// which stalls a synchronous server for seconds a cycle.
inline std::unique_ptr<Process> StartJackd(const TempDir& dir, const std::string& server, bool synchronous = false) {
    std::vector<std::string> argv{"jackd", "-n", server};
    if (synchronous) argv.push_back("-S");
    for (const char* arg : {"--no-realtime", "--port-max", "128", "-d", "dummy", "-r", "48000", "-p", "256"})
        argv.emplace_back(arg);
    return std::make_unique<Process>(argv, dir / "jackd.out", dir / "jackd.err");
}

inline bool ServerAnswers() {
    return WaitUntil([] { return JackWatch::ServerAnswers("pelorin-test probe"); });
}

// A server that a test stops and starts again under its clients.
class RestartableServer {
public:
    virtual ~RestartableServer() = default;
    // Stops the server the way its user does, and waits until it has ended.
    virtual bool Stop() = 0;
    // The same server again; true once it answers.
    virtual bool Start() = 0;
    virtual std::string Err() const = 0;
};

// The process and what it starts use a JACK server of their own for as long
// as this lives.
struct OwnServer final : RestartableServer {
    OwnServer(const TempDir& dir, const std::string& server, bool synchronous)
        : name(server), serverName("JACK_DEFAULT_SERVER", server), leftovers(server),
          jackd(StartJackd(dir, server, synchronous)), folder(dir), sync(synchronous) {}
    bool Up() const { return ServerAnswers(); }
    bool Stop() override {
        jackd->Signal(SIGTERM);
        return jackd->Wait().has_value();
    }
    bool Start() override {
        jackd = StartJackd(folder, name, sync);
        return Up();
    }
    std::string Err() const override { return jackd->Err(); }

    std::string name;
    ScopedEnv serverName;
    ShmLeftovers leftovers;
    std::unique_ptr<Process> jackd;
    const TempDir& folder;
    bool sync;
};

// Whether this process runs on PipeWire's libjack (started through pw-jack)
// rather than jackd2's.
inline bool OnPipeWire() {
    const std::string maps = ReadFile("/proc/self/maps");
    return maps.find("/pipewire-0.3/jack/libjack") != std::string::npos;
}

// A PipeWire of the test's own, for a process on PipeWire's libjack: its
// socket in a runtime folder of its own, where this process and what it
// starts look for it while this lives. Headless, clocked by its own dummy
// driver, as scripts/pipewire.sh runs it.
class OwnPipeWire final : public RestartableServer {
public:
    explicit OwnPipeWire(const TempDir& dir)
        : m_folder(dir), m_runtime(dir / "pipewire-runtime"), m_where("PIPEWIRE_RUNTIME_DIR", m_runtime.string()) {
        std::filesystem::create_directories(m_runtime);
        Launch();
    }
    bool Stop() override {
        m_pipewire->Signal(SIGTERM);
        return m_pipewire->Wait().has_value();
    }
    bool Start() override {
        Launch();
        return ServerAnswers();
    }
    std::string Err() const override { return m_pipewire->Err(); }

private:
    void Launch() {
        m_pipewire = std::make_unique<Process>(
            std::vector<std::string>{"env", "XDG_RUNTIME_DIR=" + m_runtime.string(), "pipewire"},
            m_folder / "pipewire.out", m_folder / "pipewire.err");
    }

    const TempDir& m_folder;
    std::filesystem::path m_runtime;
    ScopedEnv m_where;
    std::unique_ptr<Process> m_pipewire;
};

// The server the restart tests stop and start: PipeWire when this process
// runs on its libjack, else a jackd of the test's own (synchronous for a test
// that must see every message arrive, as StartJackd says).
inline std::unique_ptr<RestartableServer> OwnRestartableServer(const TempDir& dir, const std::string& name,
                                                               bool synchronous = false) {
    if (OnPipeWire()) return std::make_unique<OwnPipeWire>(dir);
    return std::make_unique<OwnServer>(dir, name, synchronous);
}
