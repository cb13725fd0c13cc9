#include "RtMidiPorts.h"

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "HandlerSlot.h"

#if defined(PELORIN_HAVE_JACK)
#include "JackMidiPorts.h"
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
#if defined(PELORIN_HAVE_JACK)
            if (api == RtMidi::UNIX_JACK) info.label = JackPortLabel(names[i], jack->Aliases(names[i]));
#endif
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

// The port at the other end of one of our connections. RtMidi keeps sending
// into a port that has gone without a word, so every message looks first.
// When a port of the same name comes back (the synth's interface plugged in
// again, the synth program restarted), ours is opened to it again; ALSA may
// give it other client and port numbers, which its name carries.
class Peer {
public:
    Peer(std::string name, const char* ownPort) : m_name(std::move(name)), m_ownPort(ownPort) {}

    void Watch(RtMidi* midi, std::string* rtmidiError) {
        m_midi = midi;
        m_rtmidiError = rtmidiError;
    }

    MidiFault Check() {
        const unsigned count = m_midi->getPortCount();
        std::optional<unsigned> same;
        std::optional<unsigned> back;
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = m_midi->getPortName(i);
            if (name == m_name) same = i;
            else if (!back && StablePortName(name) == StablePortName(m_name)) back = i;
        }
        if (same && !m_lost) return MidiFault::None;
        const std::optional<unsigned> index = same ? same : back;
        if (!index) {
            m_lost = true;
            return MidiFault::PortGone;
        }
        // Our old connection went with the port: open ours to it anew.
        m_midi->closePort();
        m_rtmidiError->clear();
        m_midi->openPort(*index, m_ownPort);
        if (!m_midi->isPortOpen() || !m_rtmidiError->empty()) return MidiFault::PortGone;
        m_name = m_midi->getPortName(*index);
        m_lost = false;
        return MidiFault::None;
    }

private:
    std::string m_name;
    const char* m_ownPort;
    RtMidi* m_midi = nullptr;
    std::string* m_rtmidiError = nullptr;
    bool m_lost = false;  // seen gone since our port was opened to it
};

// RtMidi opens a port by its position in a list that it reads anew, and
// ports of other programs coming and going can shift that list in between:
// the list must show our port at that position after opening too. A wrong
// pick is closed and tried again. `rtmidiError` is where the error callback
// of `midi` writes.
bool OpenPort(RtMidi& midi, const MidiPortInfo& port, const std::string& portName, std::string& rtmidiError,
              std::string& error) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        unsigned index = 0;
        if (!Locate(midi, port, index)) {
            error = "the port \"" + port.name + "\" is no longer there";
            return false;
        }
        rtmidiError.clear();
        midi.openPort(index, portName);
        const bool shifted = index >= midi.getPortCount() || midi.getPortName(index) != port.name;
        const bool opened = rtmidiError.empty() && midi.isPortOpen();
        if (opened && !shifted) return true;
        if (!opened && !shifted) {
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
        try {
            device->m_out = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(port.api), clientName);
            device->m_out->setErrorCallback(&RtMidiOutDevice::OnError, device.get());
            device->m_peer.Watch(device->m_out.get(), &device->m_error);
            if (!OpenPort(*device->m_out, port, kOutPortName, device->m_error, error)) return nullptr;
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return nullptr;
        }
        return device;
    }

    RtMidiOutDevice(const RtMidiOutDevice&) = delete;
    RtMidiOutDevice& operator=(const RtMidiOutDevice&) = delete;

    // The systems behind RtMidi here (the ALSA sequencer, CoreMIDI, Windows'
    // MIDI) have taken the message when sendMessage returns.
    MidiResult Send(const unsigned char* data, std::size_t length) override {
        if (const MidiFault fault = m_peer.Check(); fault != MidiFault::None) return MidiResult::Failed(fault);
        m_error.clear();
        try {
            m_out->sendMessage(data, length);
        } catch (const RtMidiError& e) {
            return MidiResult::Failed(MidiFault::Refused, e.getMessage());
        }
        if (!m_error.empty()) return MidiResult::Failed(MidiFault::Refused, m_error);
        return {};
    }

private:
    explicit RtMidiOutDevice(std::string peer) : m_peer(std::move(peer), kOutPortName) {}

    // Output errors arise only inside our own calls, on this thread.
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        static_cast<RtMidiOutDevice*>(self)->m_error = text;
    }

    Peer m_peer;
    std::unique_ptr<RtMidiOut> m_out;
    std::string m_error;
};

class RtMidiInDevice final : public MidiInDevice {
public:
    static std::unique_ptr<MidiInDevice> Open(const std::string& clientName, const MidiPortInfo& port,
                                              std::string& error) {
        std::unique_ptr<RtMidiInDevice> device(new RtMidiInDevice(port.name));
        try {
            device->m_in = std::make_unique<RtMidiIn>(static_cast<RtMidi::Api>(port.api), clientName);
            device->m_in->setErrorCallback(&RtMidiInDevice::OnError, device.get());
            device->m_peer.Watch(device->m_in.get(), &device->m_openError);
            // SysEx is what we are here for; clock and active sensing are not.
            device->m_in->ignoreTypes(false, true, true);
            device->m_in->setCallback(&RtMidiInDevice::OnMessage, device.get());
            device->m_opening.store(true);
            const bool opened = OpenPort(*device->m_in, port, kInPortName, device->m_openError, error);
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

    void SetHandler(Handler handler) override { m_handler.Set(std::move(handler)); }

    // Called on the window's thread only, like every other use of the port.
    MidiFault State() const override {
        m_opening.store(true);
        const MidiFault fault = m_peer.Check();
        m_opening.store(false);
        return fault;
    }

private:
    explicit RtMidiInDevice(std::string peer) : m_peer(std::move(peer), kInPortName) {}

    // On RtMidi's thread (JACK's process thread for JACK).
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        auto* device = static_cast<RtMidiInDevice*>(self);
        if (message != nullptr && !message->empty()) device->m_handler.Deliver(message->data(), message->size());
    }

    // Later input errors come on RtMidi's thread and are of no use to
    // anybody; only a failure while opening is kept.
    static void OnError(RtMidiError::Type, const std::string& text, void* self) {
        auto* device = static_cast<RtMidiInDevice*>(self);
        if (device->m_opening.load()) device->m_openError = text;
    }

    mutable Peer m_peer;
    std::unique_ptr<RtMidiIn> m_in;
    HandlerSlot m_handler;
    mutable std::atomic<bool> m_opening{false};
    mutable std::string m_openError;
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

MidiSystemsFound RtMidiPorts::Systems() {
    MidiSystemsFound found;
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (const RtMidi::Api api : apis) {
        if (api == RtMidi::LINUX_ALSA) found.alsa = SystemPresent(api);
        if (api == RtMidi::UNIX_JACK) found.jack = Jack() != nullptr;
    }
    return found;
}

std::vector<MidiPortInfo> RtMidiPorts::Outputs() {
    return ListPorts(m_clientName, true, Jack());
}

std::vector<MidiPortInfo> RtMidiPorts::Inputs() {
    return ListPorts(m_clientName, false, Jack());
}

std::unique_ptr<MidiOutDevice> RtMidiPorts::OpenOutput(const MidiPortInfo& port, std::string& error) {
#if defined(PELORIN_HAVE_JACK)
    if (port.api == RtMidi::UNIX_JACK) return OpenJackOutput(m_clientName, kOutPortName, port.name, error);
#endif
    return RtMidiOutDevice::Open(m_clientName, port, error);
}

std::unique_ptr<MidiInDevice> RtMidiPorts::OpenInput(const MidiPortInfo& port, std::string& error) {
#if defined(PELORIN_HAVE_JACK)
    if (port.api == RtMidi::UNIX_JACK) return OpenJackInput(m_clientName, kInPortName, port.name, error);
#endif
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
