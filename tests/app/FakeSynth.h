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
// the window waits), and fails the test on a request nobody scripted.
class FakeSynth {
public:
    // One answer to a dump request: the bytes that arrive, or none at all.
    void Answer(Bytes reply) { m_replies.emplace_back(std::move(reply)); }
    void Ignore() { m_replies.emplace_back(std::nullopt); }
    void FailSends(bool fail) { m_failSends = fail; }

    const std::vector<Bytes>& Sent() const { return m_sent; }
    const std::vector<std::chrono::milliseconds>& Pauses() const { return m_pauses; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    void Forget() {
        m_sent.clear();
        m_pauses.clear();
        m_warnings.clear();
    }

    std::unique_ptr<MidiTools> MakeTools() {
        return std::make_unique<MidiTools>(
            std::make_unique<Out>(*this), std::make_unique<In>(*this),
            [this](const std::string& text) { m_warnings.push_back(text); },
            [this](std::chrono::milliseconds pause) { Pause(pause); });
    }

    ~FakeSynth() { EXPECT_TRUE(m_replies.empty()) << m_replies.size() << " scripted answer(s) never asked for"; }

private:
    class Out : public MidiOutDevice {
    public:
        explicit Out(FakeSynth& synth) : m_synth(synth) {}
        bool Send(const unsigned char* data, std::size_t length, std::string& error) override {
            return m_synth.Receive(Bytes(data, data + length), error);
        }

    private:
        FakeSynth& m_synth;
    };

    class In : public MidiInDevice {
    public:
        explicit In(FakeSynth& synth) : m_synth(synth) {}
        void SetHandler(Handler handler) override { m_synth.m_handler = std::move(handler); }

    private:
        FakeSynth& m_synth;
    };

    bool Receive(Bytes message, std::string& error) {
        if (m_failSends) {
            error = "MIDI output gone";
            return false;
        }
        const bool request = message == Bytes(kDumpRequest.begin(), kDumpRequest.end());
        m_sent.push_back(std::move(message));
        if (request) {
            if (m_replies.empty()) {
                ADD_FAILURE() << "dump request with no scripted answer";
            } else {
                m_pending = std::move(m_replies.front());
                m_replies.pop_front();
                m_answerPending = true;
            }
        }
        return true;
    }

    void Pause(std::chrono::milliseconds pause) {
        m_pauses.push_back(pause);
        if (!m_answerPending) return;
        m_answerPending = false;
        if (m_pending && m_handler) m_handler(m_pending->data(), m_pending->size());
        m_pending.reset();
    }

    std::deque<std::optional<Bytes>> m_replies;
    std::optional<Bytes> m_pending;
    bool m_answerPending = false;
    bool m_failSends = false;
    std::vector<Bytes> m_sent;
    std::vector<std::chrono::milliseconds> m_pauses;
    std::vector<std::string> m_warnings;
    MidiInDevice::Handler m_handler;
};
