#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Waits for a condition, looking every few milliseconds; false when the
// bound ran out. The bound only keeps a broken run from hanging.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A directory of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The full path of a program, looked up in PATH when it has no slash.
inline std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

// A child process with its standard output and error in files. It is told
// to end when the test process ends, however that happens: a left-over synth
// or JACK server would disturb every later test.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err)
        : m_out(out), m_err(err) {
        // Everything the child needs is made before fork: after it only
        // async-signal-safe calls are allowed.
        const std::string program = FindProgram(argv.at(0));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("cannot fork");
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            const int in = open("/dev/null", O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0) _exit(127);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            execv(program.c_str(), args.data());
            _exit(127);
        }
    }

    // Asked to end first: a JACK client killed outright stays in the server's
    // graph until the server notices, and holds up every other client.
    ~Process() {
        if (m_status) return;
        kill(m_pid, SIGTERM);
        if (Wait(std::chrono::seconds(5))) return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Signal(int sig) const { kill(m_pid, sig); }

    // The exit code (128 + signal when killed), or nothing when it did not
    // end within the bound.
    std::optional<int> Wait(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        WaitUntil(
            [this] {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            bound);
        return m_status;
    }

    std::string Out() const { return ReadFile(m_out); }
    std::string Err() const { return ReadFile(m_err); }

private:
    pid_t m_pid = 0;
    std::optional<int> m_status;
    std::filesystem::path m_out;
    std::filesystem::path m_err;
};

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a command to its end.
inline Result RunCommand(const std::vector<std::string>& argv, const TempDir& dir) {
    static int serial = 0;
    const std::string stem = "run" + std::to_string(++serial);
    Process p(argv, dir / (stem + ".out"), dir / (stem + ".err"));
    Result r;
    r.code = p.Wait().value_or(-1);
    r.out = p.Out();
    r.err = p.Err();
    return r;
}
