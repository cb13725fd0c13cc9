#include "JackWatch.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

void Quiet(const char*) {}
void ToStderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

// libjack prints several lines when no server runs; a probe is expected to
// fail now and then, so keep those off the user's terminal.
jack_client_t* OpenQuietly(const std::string& clientName) {
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    jack_set_error_function(ToStderr);
    jack_set_info_function(ToStderr);
    return client;
}

}  // namespace

std::unique_ptr<JackWatch> JackWatch::Open(const std::string& clientName, std::string& error) {
    jack_client_t* client = OpenQuietly(clientName);
    if (client == nullptr) {
        error = "the JACK server is not running";
        return nullptr;
    }
    std::unique_ptr<JackWatch> watch(new JackWatch(client));
    // Delivered by libjack's own thread as soon as the server connection
    // breaks; the client needs no activation for it.
    jack_on_info_shutdown(client, &JackWatch::OnShutdown, watch.get());
    return watch;
}

bool JackWatch::ServerAnswers(const std::string& clientName) {
    jack_client_t* client = OpenQuietly(clientName);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

JackWatch::JackWatch(jack_client_t* client) : m_client(client) {}

JackWatch::~JackWatch() {
    // With the server gone libjack would only complain that it is gone.
    const bool quiet = !ServerRunning();
    if (quiet) jack_set_error_function(Quiet);
    jack_client_close(m_client);
    if (quiet) jack_set_error_function(ToStderr);
}

bool JackWatch::HasPort(const std::string& fullName) const {
    if (!ServerRunning()) return false;
    return jack_port_by_name(m_client, fullName.c_str()) != nullptr;
}

void JackWatch::OnShutdown(jack_status_t, const char*, void* self) {
    static_cast<JackWatch*>(self)->m_serverGone.store(true, std::memory_order_release);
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

std::vector<std::string> JackWatch::Connections(const std::string& fullName) const {
    std::vector<std::string> names;
    if (!ServerRunning()) return names;
    const jack_port_t* port = jack_port_by_name(m_client, fullName.c_str());
    if (port == nullptr) return names;
    const char** connections = jack_port_get_all_connections(m_client, port);
    if (connections == nullptr) return names;
    for (const char** c = connections; *c != nullptr; ++c) names.emplace_back(*c);
    jack_free(static_cast<void*>(connections));
    return names;
}

bool JackWatch::WaitNewConnection(const std::string& port, const std::vector<std::string>& before,
                                  const std::function<bool(const std::string&)>& wanted,
                                  std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (!ServerRunning()) return false;
        for (const std::string& name : Connections(port))
            if (wanted(name) && std::find(before.begin(), before.end(), name) == before.end()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JackWatch::WaitCycles(int count, std::chrono::milliseconds bound) const {
    if (!ServerRunning()) return;
    const jack_nframes_t start = jack_frame_time(m_client);
    const jack_nframes_t span = static_cast<jack_nframes_t>(count) * jack_get_buffer_size(m_client);
    const auto end = std::chrono::steady_clock::now() + bound;
    // Frame times wrap around; the unsigned difference does not mind.
    while (ServerRunning() && jack_frame_time(m_client) - start < span && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
