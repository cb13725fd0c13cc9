/*
 * Watches the JACK server through a client without ports and lists the MIDI ports and their
 * aliases. Both queries check ServerRunning first and return an empty list once the client is
 * unusable, since libjack must not be called then.
 */
#include "JackWatch.h"

#include "JackClient.h"
#include "MidiDevice.h"

std::unique_ptr<JackWatch> JackWatch::Open(const std::string& clientName, std::string& error) {
    std::unique_ptr<JackWatch> watch(new JackWatch);
    watch->m_client = JackClient::Open(clientName);
    if (!watch->m_client) {
        error = DescribeFault(MidiFault::ServerStopped);
        return nullptr;
    }
    // PipeWire's libjack reports a shutdown only to an active client, and ServerRunning relies on
    // that report.
    jack_activate(watch->m_client->Handle());
    return watch;
}

bool JackWatch::ServerAnswers(const std::string& clientName) {
    // The temporary client is closed again before this returns.
    return JackClient::Open(clientName) != nullptr;
}

// Defined here because JackClient is only forward-declared in the header, and unique_ptr needs the
// full type to delete it.
JackWatch::~JackWatch() = default;

bool JackWatch::ServerRunning() const {
    return m_client->Usable();
}

std::vector<std::string> JackWatch::MidiPorts(bool outputs) const {
    std::vector<std::string> names;
    if (!ServerRunning()) return names;
    const char** ports = jack_get_ports(m_client->Handle(), nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        outputs ? JackPortIsOutput : JackPortIsInput);
    if (ports == nullptr) return names;
    for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
    // The array is libjack's to free, and the names have been copied by now.
    jack_free(static_cast<void*>(ports));
    return names;
}

std::vector<std::string> JackWatch::Aliases(const std::string& fullName) const {
    std::vector<std::string> aliases;
    if (!ServerRunning()) return aliases;
    const jack_port_t* port = jack_port_by_name(m_client->Handle(), fullName.c_str());
    if (port == nullptr) return aliases;
    const int size = jack_port_name_size();
    // libjack writes into both buffers, so each must hold a full port name with its terminator.
    std::vector<char> first(static_cast<std::size_t>(size)), second(static_cast<std::size_t>(size));
    char* both[2] = {first.data(), second.data()};
    const int count = jack_port_get_aliases(port, both);
    for (int i = 0; i < count && i < 2; ++i) aliases.emplace_back(both[i]);
    return aliases;
}
