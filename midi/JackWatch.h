#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Watches the JACK server on behalf of an RtMidi port. RtMidi does not notice
// when the server goes away: its lists keep the old ports, a send still
// "succeeds", and once its ring buffer is full sendMessage spins for ever.
// A client of our own (with no ports) is told when the server shuts down and
// can look up ports by name in the live graph.
class JackWatch {
public:
    // Null with a reason when no JACK server answers. Never starts a server.
    static std::unique_ptr<JackWatch> Open(const std::string& clientName, std::string& error);
    // Whether a JACK server answers now, without libjack's complaints on
    // stderr when none does.
    static bool ServerAnswers(const std::string& clientName);

    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    bool ServerRunning() const { return !m_serverGone.load(std::memory_order_acquire); }
    // Whether a port of this full name ("client:port") exists right now.
    bool HasPort(const std::string& fullName) const;
    // The full names of the MIDI output (or input) ports in the graph that
    // JACK runs now; a new port shows here some cycles after it was made.
    std::vector<std::string> MidiPorts(bool outputs) const;
    // The ports connected to this one in the graph that JACK runs now.
    std::vector<std::string> Connections(const std::string& fullName) const;
    // JACK puts a new connection into its running graph some cycles after
    // it was made, and whatever is sent before that is lost: waits until the
    // running graph connects `port` to a port that `wanted` accepts and that
    // is not among `before`. False when the bound runs out or the server stops.
    bool WaitNewConnection(const std::string& port, const std::vector<std::string>& before,
                           const std::function<bool(const std::string&)>& wanted,
                           std::chrono::milliseconds bound) const;
    // Waits until the server's cycles have moved past the one that carries a
    // message handed to RtMidi now, so that closing the port loses nothing.
    void WaitCycles(int count, std::chrono::milliseconds bound) const;

private:
    explicit JackWatch(jack_client_t* client);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);

    jack_client_t* m_client;
    std::atomic<bool> m_serverGone{false};
};
