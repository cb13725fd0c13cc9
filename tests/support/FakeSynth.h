#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "MidiDevice.h"
#include "MidiTools.h"
#include "PatchMessage.h"


// A scripted synthesizer behind a real MidiTools: it records every message
// sent, answers each dump request with the next scripted reply (delivered into
// the input handler when the transport pauses, as a real answer arrives while
// the window waits), and fails the test on a request nobody scripted. Pauses
// take no real time but move the transport's clock on.
class FakeSynth {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // One answer to a dump request: the bytes that arrive, or none at all.
    void Answer(Bytes reply) { m_replies.emplace_back(std::move(reply)); }
    void Ignore() { m_replies.emplace_back(std::nullopt); }
    // Every send fails with `fault` (None: every send goes out).
    void FailSends(MidiFault fault) { FailFrom(0, fault); }
    // Sends fail with `fault` once `count` messages have gone out.
    void FailFrom(std::size_t count, MidiFault fault) {
        m_failFrom = count;
        m_fault = fault;
    }
    // The input port's state while the transport waits.
    void SetInputState(MidiFault state) { m_inputState = state; }
    // Time passes on the transport's clock, as it does while a window waits
    // for its timers.
    void Advance(std::chrono::milliseconds time) { m_now += time; }

    const std::vector<Bytes>& Sent() const { return m_sent; }
    // When each message went out, on the transport's clock.
    const std::vector<TimePoint>& SentAt() const { return m_sentAt; }
    const std::vector<std::chrono::milliseconds>& Pauses() const { return m_pauses; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    void Forget() {
        m_sent.clear();
        m_sentAt.clear();
        m_pauses.clear();
        m_warnings.clear();
    }

    std::unique_ptr<MidiTools> MakeTools() {
        auto tools = std::make_unique<MidiTools>(
            std::make_unique<Out>(*this), std::make_unique<In>(*this),
            [this](const std::string& text) { m_warnings.push_back(text); },
            [this](std::chrono::milliseconds pause) { Pause(pause); });
        tools->SetClock([this] { return m_now; });
        return tools;
    }

    ~FakeSynth() { EXPECT_TRUE(m_replies.empty()) << m_replies.size() << " scripted answer(s) never asked for"; }

private:
    class Out : public MidiOutDevice {
    public:
        explicit Out(FakeSynth& synth) : m_synth(synth) {}
        MidiResult Send(const unsigned char* data, std::size_t length) override {
            return m_synth.Receive(Bytes(data, data + length));
        }

    private:
        FakeSynth& m_synth;
    };

    class In : public MidiInDevice {
    public:
        explicit In(FakeSynth& synth) : m_synth(synth) {}
        void SetHandler(Handler handler) override { m_synth.m_handler = std::move(handler); }
        MidiFault State() const override { return m_synth.m_inputState; }

    private:
        FakeSynth& m_synth;
    };

    MidiResult Receive(Bytes message) {
        if (m_fault != MidiFault::None && m_sent.size() >= m_failFrom)
            return MidiResult::Failed(m_fault, m_fault == MidiFault::Refused ? "MIDI output refused" : "");
        const bool request = message == Bytes(kDumpRequest.begin(), kDumpRequest.end());
        m_sent.push_back(std::move(message));
        m_sentAt.push_back(m_now);
        if (request) {
            if (m_replies.empty()) {
                ADD_FAILURE() << "dump request with no scripted answer";
            } else {
                m_pending = std::move(m_replies.front());
                m_replies.pop_front();
                m_answerPending = true;
            }
        }
        return {};
    }

    void Pause(std::chrono::milliseconds pause) {
        m_pauses.push_back(pause);
        m_now += pause;
        if (!m_answerPending) return;
        m_answerPending = false;
        if (m_pending && m_handler) m_handler(m_pending->data(), m_pending->size());
        m_pending.reset();
    }

    std::deque<std::optional<Bytes>> m_replies;
    std::optional<Bytes> m_pending;
    bool m_answerPending = false;
    std::size_t m_failFrom = 0;
    MidiFault m_fault = MidiFault::None;
    MidiFault m_inputState = MidiFault::None;
    TimePoint m_now{};
    std::vector<Bytes> m_sent;
    std::vector<TimePoint> m_sentAt;
    std::vector<std::chrono::milliseconds> m_pauses;
    std::vector<std::string> m_warnings;
    MidiInDevice::Handler m_handler;
};
