#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Every MIDI message that goes out or comes in, kept for whoever shows them
// (the window's MIDI monitor, pelorin-cli --trace). Recording never blocks
// and never allocates, so the MIDI system's thread can record what it
// delivers; what does not fit before the next look is counted as dropped.
class MidiMonitor {
public:
    using Clock = std::chrono::steady_clock;

    struct Message {
        Clock::time_point time;
        bool sent = false;               // out to the synth, else in from it
        std::size_t length = 0;          // the whole message's length
        std::vector<unsigned char> bytes;  // its first kKeptBytes bytes
    };

    // Enough for a whole sound and more.
    static constexpr std::size_t kKeptBytes = 1024;
    static constexpr std::size_t kSlots = 256;

    MidiMonitor();
    ~MidiMonitor();
    MidiMonitor(const MidiMonitor&) = delete;
    MidiMonitor& operator=(const MidiMonitor&) = delete;

    // Recording is off until enabled; the rings are made then.
    void Enable(bool on);
    bool Enabled() const { return m_enabled.load(std::memory_order_acquire); }

    // From the sending thread (`sent`) or the MIDI system's thread.
    void Record(bool sent, const unsigned char* data, std::size_t length);

    // On the thread that enabled the monitor: hands over what was recorded
    // since the last call, oldest first, and how many were dropped.
    std::size_t Drain(const std::function<void(const Message&)>& take);

private:
    struct Slot {
        Clock::time_point time;
        std::size_t length = 0;
        std::array<unsigned char, kKeptBytes> bytes{};
    };
    // One producer, one consumer.
    struct Ring {
        std::array<Slot, kSlots> entries;
        std::atomic<std::size_t> head{0};  // next to write
        std::atomic<std::size_t> tail{0};  // next to read
        std::atomic<std::size_t> dropped{0};
    };

    static void Push(Ring& ring, const unsigned char* data, std::size_t length);

    std::atomic<bool> m_enabled{false};
    std::unique_ptr<Ring> m_out;
    std::unique_ptr<Ring> m_in;
};
