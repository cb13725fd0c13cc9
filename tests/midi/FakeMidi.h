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

    bool Send(const unsigned char* data, std::size_t length, std::string& error) override {
        const Bytes message(data, data + length);
        if (onSend) onSend(message);
        if (fail) {
            error = failText;
            return false;
        }
        m_log.sent.push_back(message);
        return true;
    }

    bool fail = false;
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
    bool IsAlive() const override { return alive; }

    // A message arriving from the MIDI system.
    void Deliver(const Bytes& message) const {
        if (m_handler) m_handler(message.data(), message.size());
    }

    bool alive = true;

private:
    FakeLog& m_log;
    Handler m_handler;
};
