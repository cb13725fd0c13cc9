#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>

#include "MidiDevice.h"

// An input's handler, handed over between the thread that sets it and the
// MIDI system's thread that calls it, without a lock (that thread must never
// wait): once delivery is off and no call is in flight, the handler may be
// replaced. So it is never called after Set({}) has returned.
class HandlerSlot {
public:
    void Set(MidiInDevice::Handler handler) {
        m_enabled.store(false);
        while (m_inFlight.load() != 0) std::this_thread::yield();
        m_handler = std::move(handler);
        if (m_handler) m_enabled.store(true);
    }

    // On the MIDI system's thread.
    void Deliver(const unsigned char* data, std::size_t length) {
        m_inFlight.fetch_add(1);
        if (m_enabled.load()) m_handler(data, length);
        m_inFlight.fetch_sub(1);
    }

private:
    MidiInDevice::Handler m_handler;
    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_inFlight{0};
};
