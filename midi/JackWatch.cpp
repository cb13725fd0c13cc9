#include "JackWatch.h"

#include "JackClient.h"

namespace {

void MarkGone(void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_release); }

}  // namespace

jack_client_t* OpenJackClient(const std::string& clientName, std::atomic<bool>* serverGone) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client != nullptr && serverGone != nullptr) {
        jack_on_info_shutdown(client, [](jack_status_t, const char*, void* flag) { MarkGone(flag); }, serverGone);
        jack_on_shutdown(client, MarkGone, serverGone);
    }
    return client;
}

std::unique_ptr<JackWatch> JackWatch::Open(const std::string& clientName, std::string& error) {
    std::unique_ptr<JackWatch> watch(new JackWatch);
    watch->m_client = OpenJackClient(clientName, &watch->m_serverGone);
    if (watch->m_client == nullptr) {
        error = "the JACK server is not running";
        return nullptr;
    }
    jack_activate(watch->m_client);
    return watch;
}

bool JackWatch::ServerAnswers(const std::string& clientName) {
    jack_client_t* client = OpenJackClient(clientName);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

JackWatch::~JackWatch() {
    if (m_client != nullptr) jack_client_close(m_client);
}

std::vector<std::string> JackWatch::MidiPorts(bool outputs) const {
    std::vector<std::string> names;
    if (!ServerRunning()) return names;
    const char** ports =
        jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, outputs ? JackPortIsOutput : JackPortIsInput);
    if (ports == nullptr) return names;
    for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
    jack_free(static_cast<void*>(ports));
    return names;
}

std::vector<std::string> JackWatch::Aliases(const std::string& fullName) const {
    std::vector<std::string> aliases;
    if (!ServerRunning()) return aliases;
    const jack_port_t* port = jack_port_by_name(m_client, fullName.c_str());
    if (port == nullptr) return aliases;
    const int size = jack_port_name_size();
    std::vector<char> first(static_cast<std::size_t>(size)), second(static_cast<std::size_t>(size));
    char* both[2] = {first.data(), second.data()};
    const int count = jack_port_get_aliases(port, both);
    for (int i = 0; i < count && i < 2; ++i) aliases.emplace_back(both[i]);
    return aliases;
}
