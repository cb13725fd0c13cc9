#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HexBytes.h"
#include "MidiDevice.h"

// A SysEx block of `length` bytes: F0, filler, F7.
inline Bytes SysEx(std::size_t length, unsigned char filler) {
    Bytes bytes(length, filler);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// What the fakes saw, in order: "sent ...", "handler set", "handler
// removed", "out closed", "in closed".
struct FakeLog {
    std::vector<Bytes> sent;
    std::vector<std::string> events;
};

class FakeOut final : public MidiOutDevice {
public:
    explicit FakeOut(FakeLog& log) : m_log(log) {}
    ~FakeOut() override { m_log.events.push_back("out closed"); }

    MidiResult Send(const unsigned char* data, std::size_t length) override {
        const Bytes message(data, data + length);
        if (onSend) onSend(message);
        if (fault != MidiFault::None) return MidiResult::Failed(fault, failText);
        m_log.sent.push_back(message);
        return {};
    }

    MidiFault fault = MidiFault::None;  // what every send fails with
    std::string failText;
    // Runs inside Send: a synth that answers at once.
    std::function<void(const Bytes&)> onSend;

private:
    FakeLog& m_log;
};

class FakeIn final : public MidiInDevice {
public:
    explicit FakeIn(FakeLog& log) : m_log(log) {}
    ~FakeIn() override { m_log.events.push_back("in closed"); }

    void SetHandler(Handler handler) override {
        m_log.events.push_back(handler ? "handler set" : "handler removed");
        m_handler = std::move(handler);
    }
    MidiFault State() const override { return state; }

    // A message arriving from the MIDI system.
    void Deliver(const Bytes& message) const {
        if (m_handler) m_handler(message.data(), message.size());
    }

    MidiFault state = MidiFault::None;

private:
    FakeLog& m_log;
    Handler m_handler;
};
