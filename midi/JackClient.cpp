/*
 * Opens and closes the program's JACK clients and keeps them all in one list under one mutex. Open
 * first closes listed clients whose server has gone, then lists the new one; the destructor closes
 * its client and takes it off.
 */
#include "JackClient.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Every client of the program, so that a new one can close those whose
// server has gone.
struct Clients {
    std::mutex mutex;
    std::vector<JackClient*> all;
};

Clients& AllClients() {
    static Clients clients;
    return clients;
}

}  // namespace

std::unique_ptr<JackClient> JackClient::Open(const std::string& name) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    Clients& clients = AllClients();
    const std::lock_guard lock(clients.mutex);
    for (JackClient* client : clients.all)
        if (client->ServerGone()) client->CloseLocked();
    jack_status_t status{};
    jack_client_t* handle = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (handle == nullptr) return nullptr;
    std::unique_ptr<JackClient> client(new JackClient(handle));
    // Both callbacks keep this raw pointer. It stays good when the unique_ptr is moved, and the
    // destructor closes the handle before the object is freed.
    jack_on_info_shutdown(handle, [](jack_status_t, const char*, void* self) { MarkGone(self); }, client.get());
    jack_on_shutdown(handle, MarkGone, client.get());
    clients.all.push_back(client.get());
    return client;
}

JackClient::~JackClient() {
    Clients& clients = AllClients();
    const std::lock_guard lock(clients.mutex);
    // The mutex is already held and is not recursive, so calling Close() here would lock it twice.
    CloseLocked();
    clients.all.erase(std::remove(clients.all.begin(), clients.all.end(), this), clients.all.end());
}

void JackClient::Close() {
    const std::lock_guard lock(AllClients().mutex);
    CloseLocked();
}

void JackClient::CloseLocked() {
    // A client closed by Open or Close comes through here again when destroyed.
    if (m_handle == nullptr) return;
    jack_client_close(m_handle);
    m_handle = nullptr;
}

void JackClient::MarkGone(void* self) {
    static_cast<JackClient*>(self)->m_serverGone.store(true, std::memory_order_release);
}
