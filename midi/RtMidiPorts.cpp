#include "RtMidiPorts.h"

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#if defined(PELORIN_HAVE_JACK)
#include "JackWatch.h"
#else
class JackWatch {};
#endif

namespace {

// Names of this program's own ports, as other programs' lists show them.
constexpr const char* kOutPortName = "MIDI Out";
constexpr const char* kInPortName = "MIDI In";

void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// Asking a missing system for ports makes its library print to stderr (and
// RtMidi throw), so look first where that is cheap.
bool SystemPresent(RtMidi::Api api) {
    switch (api) {
        case RtMidi::RTMIDI_DUMMY:
            return false;
#if defined(__linux__)
        case RtMidi::LINUX_ALSA: {
            std::error_code ec;
            return std::filesystem::exists("/dev/snd/seq", ec);
        }
#endif
        default:
            return true;
    }
}

// Our own open ports show up in the lists too: "Pelorin:MIDI Out" on JACK
// ("Pelorin-01:..." for a second client of the name), "Pelorin:MIDI Out 130:0"
// on ALSA. Connecting the program to itself is never wanted.
bool IsOwnPort(const std::string& port, const std::string& clientName) {
    if (port.compare(0, clientName.size(), clientName) != 0) return false;
    std::size_t i = clientName.size();
    if (i < port.size() && port[i] == '-') {
        const std::size_t digits = port.find_first_not_of("0123456789", i + 1);
        if (digits == std::string::npos || digits == i + 1) return false;
        i = digits;
    }
    if (i >= port.size() || port[i] != ':') return false;
    const std::string rest = port.substr(i + 1);
    for (const std::string own : {kOutPortName, kInPortName})
        if (rest == own || rest.compare(0, own.size() + 1, own + " ") == 0) return true;
    return false;
}

template <class Port>
std::vector<std::string> PortNames(RtMidi::Api api, const std::string& clientName) {
    Port midi(api, clientName);
    midi.setErrorCallback(IgnoreError);
    std::vector<std::string> names;
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(midi.getPortName(i));
    return names;
}

// The ports we can send to (`outputs`) or receive from. RtMidi would list
// JACK's ports through a JACK client of its own, activated and closed again
// for every list; the watch lists them the same way, in the same order.
std::vector<MidiPortInfo> ListPorts(const std::string& clientName, bool outputs,
                                    [[maybe_unused]] const JackWatch* jack) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    std::vector<MidiPortInfo> ports;
    int apisWithPorts = 0;
    for (const RtMidi::Api api : apis) {
        std::vector<std::string> names;
#if defined(PELORIN_HAVE_JACK)
        if (api == RtMidi::UNIX_JACK) {
            if (jack == nullptr) continue;
            names = jack->MidiPorts(!outputs);
        } else
#endif
        {
            if (!SystemPresent(api)) continue;
            try {
                names = outputs ? PortNames<RtMidiOut>(api, clientName) : PortNames<RtMidiIn>(api, clientName);
            } catch (const RtMidiError&) {
                continue;  // this system cannot start here; the others still can
            }
        }
        bool any = false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Empty: vanished between count and name.
            if (names[i].empty() || IsOwnPort(names[i], clientName)) continue;
            MidiPortInfo info;
            info.label = names[i];
            info.name = names[i];
            info.api = static_cast<int>(api);
            info.index = static_cast<unsigned>(i);
            ports.push_back(std::move(info));
            any = true;
        }
        if (any) ++apisWithPorts;
    }
    if (apisWithPorts > 1)
        for (MidiPortInfo& p : ports) p.label += " (" + RtMidiPorts::ApiName(p.api) + ")";
    return ports;
}

// Positions shift when other ports come or go between listing and opening,
// so the entry is found again by its name.
bool Locate(RtMidi& midi, const MidiPortInfo& port, unsigned& index) {
    const unsigned count = midi.getPortCount();
    if (port.index < count && midi.getPortName(port.index) == port.name) {
        index = port.index;
        return true;
    }
    for (unsigned i = 0; i < count; ++i)
        if (midi.getPortName(i) == port.name) {
            index = i;
            return true;
        }
    return false;
}

// The port at the other end of one of our connections, and whether it is
// still there.
class Peer {
public:
    Peer(std::string role, std::string name) : m_role(std::move(role)), m_name(std::move(name)) {}

    void Watch(RtMidi* midi) { m_midi = midi; }
#if defined(PELORIN_HAVE_JACK)
    void Watch(std::unique_ptr<JackWatch> jack) {
        m_jack = std::move(jack);
    }
    const JackWatch* Jack() const {
        return m_jack.get();
    }
#endif
    const std::string& Name() const {
        return m_name;
    }

    bool Present(std::string& error) const {
#if defined(PELORIN_HAVE_JACK)
        if (m_jack) {
            if (!m_jack->ServerRunning()) {
                error = "The JACK server has stopped; the " + m_role + " device \"" + m_name + "\" is gone.";
                return false;
            }
            if (m_jack->HasPort(m_name)) return true;
            error = Gone();
            return false;
        }
#endif
        const unsigned count = m_midi->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (m_midi->getPortName(i) == m_name) return true;
        error = Gone();
        return false;
    }

    std::string Gone() const {
        return "The " + m_role + " device \"" + m_name + "\" is no longer there.";
    }

private:
    std::string m_role;
    std::string m_name;
    RtMidi* m_midi = nullptr;
#if defined(PELORIN_HAVE_JACK)
    std::unique_ptr<JackWatch> m_jack;
#endif
};

// Over JACK a client of our own tells when the server or the peer is gone.
bool WatchJack([[maybe_unused]] Peer& peer, [[maybe_unused]] RtMidi::Api api,
               [[maybe_unused]] const std::string& clientName, [[maybe_unused]] std::string& error) {
#if defined(PELORIN_HAVE_JACK)
    if (api == RtMidi::UNIX_JACK) {
        std::unique_ptr<JackWatch> jack = JackWatch::Open(clientName + " watch", error);
        if (!jack) return false;
        peer.Watch(std::move(jack));
    }
#endif
    return true;
}

// RtMidi opens a port by its position in a list that it reads anew, and
// ports of other programs coming and going can shift that list in between.
// Over JACK the connection itself shows whether RtMidi took the right port;
// elsewhere the list must show our port at that position after opening too.
// A wrong pick is closed and tried again. Over JACK this also waits until the
// connection is live, so that a message sent right away is not lost.
// `rtmidiError` is where the error callback of `midi` writes.
bool OpenPort(RtMidi& midi, const MidiPortInfo& port, const Peer& peer, const std::string& clientName,
              const std::string& portName, std::string& rtmidiError, std::string& error) {
#if defined(PELORIN_HAVE_JACK)
    const JackWatch* jack = peer.Jack();
    // RtMidi does not tell the name JACK gave our port ("Pelorin-01:MIDI
    // Out" when the client name was taken): we look for a new connection of
    // the peer to a port of ours.
    const auto ours = [&](const std::string& name) {
        return IsOwnPort(name, clientName) && name.size() > portName.size() &&
               name.compare(name.size() - portName.size(), std::string::npos, portName) == 0;
    };
#else
    (void)clientName;
#endif
    for (int attempt = 0; attempt < 10; ++attempt) {
        unsigned index = 0;
        if (!Locate(midi, port, index)) {
            error = peer.Gone();
            return false;
        }
#if defined(PELORIN_HAVE_JACK)
        const std::vector<std::string> before = jack ? jack->Connections(peer.Name()) : std::vector<std::string>{};
#endif
        rtmidiError.clear();
        midi.openPort(index, portName);
        const bool shifted = index >= midi.getPortCount() || midi.getPortName(index) != port.name;
        const bool opened = rtmidiError.empty() && midi.isPortOpen();
        if (opened) {
#if defined(PELORIN_HAVE_JACK)
            if (jack == nullptr && !shifted) return true;
            const auto bound = shifted ? std::chrono::milliseconds(500) : std::chrono::milliseconds(5000);
            if (jack != nullptr && jack->WaitNewConnection(peer.Name(), before, ours, bound)) return true;
            if (jack != nullptr && !shifted) {
                error = "JACK did not connect to \"" + peer.Name() + "\".";
                return false;
            }
#else
            if (!shifted) return true;
#endif
        } else if (!shifted) {
            error = rtmidiError.empty() ? "RtMidi did not open the port." : rtmidiError;
            return false;
        }
        if (midi.isPortOpen()) midi.closePort();
    }
    error = "The list of MIDI devices kept changing while \"" + port.name + "\" was opened.";
    return false;
}

class RtMidiOutDevice final : public MidiOutDevice {
public:
    static std::unique_ptr<MidiOutDevice> Open(const std::string& clientName, const MidiPortInfo& port,
                                               std::string& error) {
        std::unique_ptr<RtMidiOutDevice> device(new RtMidiOutDevice(port.name));
        const auto api = static_cast<RtMidi::Api>(port.api);
        try {
            device->m_out = std::make_unique<RtMidiOut>(api, clientName);
            device->m_out->setErrorCallback(&RtMidiOutDevice::OnError, device.get());
            device->m_peer.Watch(device->m_out.get());
            if (!WatchJack(device->m_peer, api, clientName, error)) return nullptr;
            if (!OpenPort(*device->m_out, port, device->m_peer, clientName, kOutPortName, device->m_error, error))
                return nullptr;
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return nullptr;
        }
        return device;
    }

    ~RtMidiOutDevice() override {
#if defined(PELORIN_HAVE_JACK)
        // RtMidi hands messages to JACK's next cycles; a port closed before
        // they ran would take the last message with it.
        if (m_sent && m_peer.Jack() != nullptr) m_peer.Jack()->WaitCycles(3, std::chrono::milliseconds(200));
#endif
        m_out.reset();
    }

    RtMidiOutDevice(const RtMidiOutDevice&) = delete;
    RtMidiOutDevice& operator=(const RtMidiOutDevice&) = delete;

    bool Send(const unsigned char* data, std::size_t length, std::string& error) override {
        // Checked first: over a JACK server that has gone, sendMessage fills
        // its ring buffer and then waits for ever.
        if (!m_peer.Present(error)) return false;
        m_error.clear();
        try {
            m_out->sendMessage(data, length);
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return false;
        }
        if (!m_error.empty()) {
            error = m_error;
            return false;
        }
        m_sent = true;
        return true;
    }

private:
    explicit RtMidiOutDevice(std::string peer) : m_peer("MIDI Out", std::move(peer)) {}

    // Output errors arise only inside our own calls, on this thread.
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        static_cast<RtMidiOutDevice*>(self)->m_error = text;
    }

    Peer m_peer;
    std::unique_ptr<RtMidiOut> m_out;
    std::string m_error;
    bool m_sent = false;
};

class RtMidiInDevice final : public MidiInDevice {
public:
    static std::unique_ptr<MidiInDevice> Open(const std::string& clientName, const MidiPortInfo& port,
                                              std::string& error) {
        std::unique_ptr<RtMidiInDevice> device(new RtMidiInDevice(port.name));
        const auto api = static_cast<RtMidi::Api>(port.api);
        try {
            device->m_in = std::make_unique<RtMidiIn>(api, clientName);
            device->m_in->setErrorCallback(&RtMidiInDevice::OnError, device.get());
            device->m_peer.Watch(device->m_in.get());
            if (!WatchJack(device->m_peer, api, clientName, error)) return nullptr;
            // SysEx is what we are here for; clock and active sensing are not.
            device->m_in->ignoreTypes(false, true, true);
            device->m_in->setCallback(&RtMidiInDevice::OnMessage, device.get());
            device->m_opening.store(true);
            const bool opened =
                OpenPort(*device->m_in, port, device->m_peer, clientName, kInPortName, device->m_openError, error);
            device->m_opening.store(false);
            if (!opened) return nullptr;
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return nullptr;
        }
        return device;
    }

    ~RtMidiInDevice() override {
        // Closing joins RtMidi's thread, so no callback outlives this object.
        m_in.reset();
    }

    RtMidiInDevice(const RtMidiInDevice&) = delete;
    RtMidiInDevice& operator=(const RtMidiInDevice&) = delete;

    void SetHandler(Handler handler) override {
        // Lock-free hand-over with OnMessage: once delivery is off and no
        // call is in flight, the handler may be replaced.
        m_enabled.store(false);
        while (m_inFlight.load() != 0) std::this_thread::yield();
        m_handler = std::move(handler);
        if (m_handler) m_enabled.store(true);
    }

    bool IsAlive() const override {
        std::string ignored;
        return m_peer.Present(ignored);
    }

private:
    explicit RtMidiInDevice(std::string peer) : m_peer("MIDI In", std::move(peer)) {}

    // On RtMidi's thread (JACK's process thread for JACK).
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        auto* device = static_cast<RtMidiInDevice*>(self);
        device->m_inFlight.fetch_add(1);
        if (device->m_enabled.load() && message != nullptr && !message->empty())
            device->m_handler(message->data(), message->size());
        device->m_inFlight.fetch_sub(1);
    }

    // Later input errors come on RtMidi's thread and are of no use to
    // anybody; only a failure while opening is kept.
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        auto* device = static_cast<RtMidiInDevice*>(self);
        if (device->m_opening.load()) device->m_openError = text;
    }

    Peer m_peer;
    std::unique_ptr<RtMidiIn> m_in;
    Handler m_handler;
    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_opening{false};
    std::string m_openError;
};

}  // namespace

RtMidiPorts::RtMidiPorts(std::string clientName) : m_clientName(std::move(clientName)) {}

RtMidiPorts::~RtMidiPorts() = default;

const JackWatch* RtMidiPorts::Jack() {
#if defined(PELORIN_HAVE_JACK)
    if (m_jack && !m_jack->ServerRunning()) m_jack.reset();
    if (!m_jack) {
        std::string ignored;
        m_jack = JackWatch::Open(m_clientName + " list", ignored);
    }
#endif
    return m_jack.get();
}

std::vector<MidiPortInfo> RtMidiPorts::Outputs() {
    return ListPorts(m_clientName, true, Jack());
}

std::vector<MidiPortInfo> RtMidiPorts::Inputs() {
    return ListPorts(m_clientName, false, Jack());
}

std::unique_ptr<MidiOutDevice> RtMidiPorts::OpenOutput(const MidiPortInfo& port, std::string& error) {
    return RtMidiOutDevice::Open(m_clientName, port, error);
}

std::unique_ptr<MidiInDevice> RtMidiPorts::OpenInput(const MidiPortInfo& port, std::string& error) {
    return RtMidiInDevice::Open(m_clientName, port, error);
}

std::string RtMidiPorts::ApiName(int api) {
    switch (static_cast<RtMidi::Api>(api)) {
        case RtMidi::LINUX_ALSA:
            return "ALSA";
        case RtMidi::UNIX_JACK:
            return "JACK";
        case RtMidi::MACOSX_CORE:
            return "CoreMIDI";
        case RtMidi::WINDOWS_MM:
            return "Windows MM";
        default:
            return RtMidi::getApiDisplayName(static_cast<RtMidi::Api>(api));
    }
}
