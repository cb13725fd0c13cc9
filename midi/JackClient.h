#pragma once

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>

// One JACK client of ours. Every client of the program is opened here.
//
// jackd2's libjack keeps one view of the server per process (its graph and
// engine in shared memory), made by the first client opened and given up
// only with the last one closed. A client left open after its server
// stopped keeps that view alive, and a client opened once the server is
// back then works on the old server's graph: its ports are not listed, and
// its first connection crashes in jack_connect. So opening a client first
// closes every client of ours whose server has gone, whoever holds it: the
// holder finds its client closed (Handle() is null) and opens a new one when
// it needs one.
//
// Clients are opened and used on one thread (the window's; the command-line
// tool's only one); the shutdown flag and the client's own JACK threads are
// the only others. The handle is set before the client is activated and
// cleared only after jack_client_close has stopped the client's threads, so
// a process callback may read it.
class JackClient {
public:
    // A client of the running server, never starting one; null when none
    // answers. libjack's own lines on stderr (no server, a broken socket
    // when the server stops) are silenced for good: they are not for the
    // user, and what went wrong reaches the user through our results.
    static std::unique_ptr<JackClient> Open(const std::string& name);

    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // The libjack client; null once it is closed. After its server has gone
    // no libjack call but the closing one is valid on it, so callers look at
    // ServerGone() first.
    jack_client_t* Handle() const { return m_handle; }
    // Set from libjack's own thread as soon as the server connection breaks.
    // jackd2 tells any client so; PipeWire's libjack tells only an active
    // one, so a client that must hear it is activated.
    bool ServerGone() const { return m_serverGone.load(std::memory_order_acquire); }
    // Open, and its server still there.
    bool Usable() const { return m_handle != nullptr && !ServerGone(); }
    // Closes the client now (its callbacks have ended when this returns);
    // the object stays, without a handle.
    void Close();

private:
    explicit JackClient(jack_client_t* handle) : m_handle(handle) {}
    static void MarkGone(void* self);
    // Under the lock of the list of clients.
    void CloseLocked();

    jack_client_t* m_handle;
    std::atomic<bool> m_serverGone{false};
};
