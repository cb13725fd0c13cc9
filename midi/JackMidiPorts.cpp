#include "JackMidiPorts.h"

#include "HandlerSlot.h"
#include "JackClient.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One JACK client with one MIDI port, connected to one port of another
// client. Subclasses do the per-cycle work.
//
// When the server stops, the client goes with it. A server that runs again
// gets a new client of ours with the same port, connected to the peer by its
// name, at the next look at the link: the next send, or the input's next
// look before a send or during a receive.
class JackLink {
public:
    virtual ~JackLink() { Close(); }

    JackLink(const JackLink&) = delete;
    JackLink& operator=(const JackLink&) = delete;

protected:
    JackLink() = default;

    bool Open(const std::string& clientName, const std::string& portName, const std::string& peer, bool output,
              std::string& error) {
        m_clientName = clientName;
        m_portName = portName;
        m_peer = peer;
        m_output = output;
        if (const MidiResult attached = Attach(); !attached.Ok()) {
            error = DescribeFault(attached.fault, attached.detail);
            return false;
        }
        if (jack_port_by_name(m_client->Handle(), peer.c_str()) == nullptr) {
            error = "the port \"" + peer + "\" is not there";
            return false;
        }
        if (!Connect(Clock::now() + kConnectBound)) {
            error = "JACK did not connect to \"" + peer + "\"";
            return false;
        }
        return true;
    }

    // Every subclass closes first thing in its destructor: the process
    // callback must not run into a half-destroyed object.
    void Close() const {
        if (m_client) m_client->Close();
        m_client.reset();
        m_port = nullptr;
    }

    bool ServerGone() const { return !m_client || !m_client->Usable(); }

    // A new connection is given this long to join the graph.
    static constexpr std::chrono::seconds kConnectBound{2};

    // Whether the peer is there and connected to us. A peer that went away
    // and came back under its name (the synth's interface replugged, the
    // synth program restarted) is connected again, waiting for that until
    // `until` at most. With `reattach`, a server that went away and runs
    // again gets our client anew; without it, a gone server is reported at
    // once (the look inside a send's wait).
    MidiResult Link(bool reattach, Clock::time_point until) const {
        if (ServerGone()) {
            if (!reattach) return MidiResult::Failed(MidiFault::ServerStopped);
            // No libjack call is valid on a client whose server has gone,
            // but the closing one.
            Close();
            if (const MidiResult attached = Attach(); !attached.Ok()) return attached;
        }
        if (jack_port_by_name(m_client->Handle(), m_peer.c_str()) == nullptr)
            return MidiResult::Failed(MidiFault::PortGone);
        if (jack_port_connected_to(m_port, m_peer.c_str()) || Connect(until)) return {};
        return MidiResult::Failed(MidiFault::PortGone);
    }

    // On JACK's process thread: no locks, no allocation, no waiting.
    virtual void Process(void* buffer) = 0;

    // The client, for the process thread and the subclasses' own looks.
    jack_client_t* Client() const { return m_client->Handle(); }

private:
    // Our client with its port, activated: once at the start and again for
    // each server that runs after ours went away.
    MidiResult Attach() const {
        if (MidiResult opened = OpenUniquely(); !opened.Ok()) return opened;
        jack_client_t* client = m_client->Handle();
        m_port = jack_port_register(client, m_portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    m_output ? JackPortIsOutput : JackPortIsInput, 0);
        // libjack hands `this` back to OnProcess, which runs the subclass's
        // per-cycle work: nothing const about it.
        void* self = const_cast<JackLink*>(this);
        if (m_port == nullptr || jack_set_process_callback(client, &JackLink::OnProcess, self) != 0 ||
            jack_activate(client) != 0) {
            Close();
            return MidiResult::Failed(MidiFault::Refused, "JACK did not let us make a MIDI port");
        }
        return {};
    }

    // PipeWire's libjack gives a second client of a name the same name
    // (jackd2 calls it "NAME-01"), and our port's name would then stand for
    // two ports, so that jack_connect links the other one: with the devices
    // chosen again while the old ones are still open, say. The client takes
    // the first of those names under which our port is not there yet.
    MidiResult OpenUniquely() const {
        for (int n = 0; n < 100; ++n) {
            char suffix[8] = "";
            if (n > 0) std::snprintf(suffix, sizeof suffix, "-%02d", n);
            m_client = JackClient::Open(m_clientName + suffix);
            if (!m_client) return MidiResult::Failed(MidiFault::ServerStopped);
            const std::string full = std::string(jack_get_client_name(m_client->Handle())) + ":" + m_portName;
            if (jack_port_by_name(m_client->Handle(), full.c_str()) == nullptr) return {};
            Close();
        }
        return MidiResult::Failed(MidiFault::Refused, "every JACK client name \"" + m_clientName + "-NN\" is taken");
    }

    bool Connect(Clock::time_point until) const {
        jack_client_t* client = m_client->Handle();
        const char* ours = jack_port_name(m_port);
        const int connected = m_output ? jack_connect(client, ours, m_peer.c_str())
                                       : jack_connect(client, m_peer.c_str(), ours);
        if (connected != 0 && connected != EEXIST) return false;
        // A connection joins the graph that JACK runs some cycles after it
        // was made, and what is sent before that is lost.
        while (!jack_port_connected_to(m_port, m_peer.c_str())) {
            if (ServerGone() || Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static int OnProcess(jack_nframes_t frames, void* self) {
        auto* link = static_cast<JackLink*>(self);
        // PipeWire hands out no buffer while a link is being made or undone.
        if (void* buffer = jack_port_get_buffer(link->m_port, frames)) link->Process(buffer);
        return 0;
    }

    std::string m_clientName;
    std::string m_portName;
    std::string m_peer;
    bool m_output = true;
    // Looking at the link mends it, and an input's State() is a look.
    // Both change only while no process callback of ours runs: before the
    // client is activated, and after it is closed.
    mutable std::unique_ptr<JackClient> m_client;
    mutable jack_port_t* m_port = nullptr;
};

class JackOut final : public JackLink, public MidiOutDevice {
public:
    static std::unique_ptr<MidiOutDevice> Open(const std::string& clientName, const std::string& portName,
                                               const std::string& peer, std::string& error) {
        std::unique_ptr<JackOut> out(new JackOut);
        if (!out->JackLink::Open(clientName, portName, peer, true, error)) return nullptr;
        return out;
    }

    ~JackOut() override {
        // The peer reads what we wrote in the cycle we wrote it; closing
        // before that cycle has ended would take the last message with it.
        if (m_written != 0 && !ServerGone()) {
            const jack_nframes_t span = 2 * jack_get_buffer_size(Client());
            const auto end = Clock::now() + std::chrono::milliseconds(500);
            while (!ServerGone() && jack_frame_time(Client()) - m_lastWriteFrame.load() < span && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Close();
    }

    MidiResult Send(const unsigned char* data, std::size_t length) override {
        // One bound for all of it: mending the link, and the message's wait.
        const auto end = Clock::now() + std::chrono::milliseconds(kSendBoundMs);
        if (MidiResult linked = Link(true, end); !linked.Ok()) return linked;
        if (length == 0) return {};
        m_message.assign(data, data + length);
        m_state.store(kQueued, std::memory_order_release);

        auto nextLook = Clock::now();
        for (;;) {
            const int state = m_state.load(std::memory_order_acquire);
            if (state == kWritten) break;
            if (state == kTooLarge) {
                m_state.store(kIdle, std::memory_order_release);
                return MidiResult::Failed(MidiFault::Refused, "the message is larger than a JACK period's MIDI buffer");
            }
            MidiFault fault = MidiFault::None;
            if (Clock::now() >= nextLook) {
                // Peer lookups go to the server's shared graph; a few a
                // period are plenty.
                fault = Link(false, end).fault;
                nextLook = Clock::now() + std::chrono::milliseconds(2);
            }
            if (fault == MidiFault::None && Clock::now() >= end) fault = MidiFault::Stalled;
            if (fault != MidiFault::None) {
                // Take the message back, unless a cycle has just written it.
                int queued = kQueued;
                if (m_state.compare_exchange_strong(queued, kIdle, std::memory_order_acq_rel))
                    return MidiResult::Failed(fault);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        m_state.store(kIdle, std::memory_order_release);
        ++m_written;
        return {};
    }

private:
    enum : int { kIdle, kQueued, kWritten, kTooLarge };

    JackOut() = default;

    void Process(void* buffer) override {
        jack_midi_clear_buffer(buffer);
        if (m_state.load(std::memory_order_acquire) != kQueued) return;
        if (jack_midi_event_write(buffer, 0, m_message.data(), m_message.size()) == 0) {
            m_lastWriteFrame.store(jack_last_frame_time(Client()));
            m_state.store(kWritten, std::memory_order_release);
        } else if (m_message.size() > jack_midi_max_event_size(buffer)) {
            // It does not fit even an empty buffer: no later cycle will take it.
            m_state.store(kTooLarge, std::memory_order_release);
        }
    }

    // The message belongs to the sending thread while m_state is kIdle and
    // to the process thread while it is kQueued.
    std::vector<unsigned char> m_message;
    std::atomic<int> m_state{kIdle};
    std::atomic<jack_nframes_t> m_lastWriteFrame{0};
    unsigned m_written = 0;  // sending thread only
};

class JackIn final : public JackLink, public MidiInDevice {
public:
    static std::unique_ptr<MidiInDevice> Open(const std::string& clientName, const std::string& portName,
                                              const std::string& peer, std::string& error) {
        std::unique_ptr<JackIn> in(new JackIn);
        if (!in->JackLink::Open(clientName, portName, peer, false, error)) return nullptr;
        return in;
    }

    ~JackIn() override {
        SetHandler({});
        Close();
    }

    void SetHandler(Handler handler) override { m_handler.Set(std::move(handler)); }

    MidiFault State() const override { return Link(true, Clock::now() + kConnectBound).fault; }

private:
    // A SysEx message split over several events is put together here; room
    // for far more than a sound, and a longer one is cut.
    static constexpr std::size_t kAssembly = 65536;

    JackIn() { m_sysex.reserve(kAssembly); }

    void Process(void* buffer) override {
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
            const unsigned char* data = event.buffer;
            const std::size_t size = event.size;
            const bool start = data[0] == 0xF0;
            if (m_continuing || start) {
                // F0 starts a message anew, also after one that was cut off
                // (its sender or the server went away in the middle).
                if (start) m_sysex.clear();
                const std::size_t room = kAssembly - m_sysex.size();
                m_sysex.insert(m_sysex.end(), data, data + std::min(size, room));
                m_continuing = data[size - 1] != 0xF7;
                if (!m_continuing) m_handler.Deliver(m_sysex.data(), m_sysex.size());
            } else {
                m_handler.Deliver(data, size);
            }
        }
    }

    HandlerSlot m_handler;
    std::vector<unsigned char> m_sysex;  // process thread only
    bool m_continuing = false;           // process thread only
};

}  // namespace

std::unique_ptr<MidiOutDevice> OpenJackOutput(const std::string& clientName, const std::string& portName,
                                              const std::string& peer, std::string& error) {
    return JackOut::Open(clientName, portName, peer, error);
}

std::unique_ptr<MidiInDevice> OpenJackInput(const std::string& clientName, const std::string& portName,
                                            const std::string& peer, std::string& error) {
    return JackIn::Open(clientName, portName, peer, error);
}
