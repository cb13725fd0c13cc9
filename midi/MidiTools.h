#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "MidiDevice.h"
#include "MidiMonitor.h"

// The program's one path to the synthesizer: one MIDI output and one MIDI
// input, opened at start-up and closed when this object ends (output first).
// Every operation runs on the calling (window) thread and returns when its
// work is done.
class MidiTools {
public:
    // Shows a warning to the user (a message box captioned "Pelorin" in the
    // window; a line on stderr in the command-line tool).
    using Reporter = std::function<void(const std::string& text)>;
    // Pauses the calling thread; tests replace it to run without real time.
    using Pause = std::function<void(std::chrono::milliseconds)>;
    // The time that pauses pass; tests that replace the pause replace this too.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kReceivePoll{500};
    // A synth that never answers must not hold the window for ever. Counted
    // in pauses taken, so a replaced Pause sees the same number of looks.
    static constexpr std::chrono::milliseconds kReceiveTimeout{3000};
    static constexpr std::size_t kEarlyCapacity = 4096;

    MidiTools();  // not open
    MidiTools(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in, Reporter report = {},
              Pause pause = {});
    virtual ~MidiTools();

    MidiTools(const MidiTools&) = delete;
    MidiTools& operator=(const MidiTools&) = delete;
    MidiTools(MidiTools&&) = delete;
    MidiTools& operator=(MidiTools&&) = delete;

    bool IsOpen() const;
    // Takes other ports; the old ones close after the new ones are in place,
    // output first. Nothing is kept of a receive or an early answer.
    void ReplaceDevices(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in);

    // Sends one SysEx block and returns once it has left the program, or why
    // it did not go out; a failure is also reported through the Reporter.
    // Sends nothing unless both ports are open.
    MidiResult SendSysEx(const unsigned char* data, std::size_t length);
    // Waits (polling) for one SysEx message and copies at most `capacity`
    // bytes of it into `buffer`. Returns the number of bytes stored, 0 when
    // nothing came within kReceiveTimeout or the input port is gone; bytes
    // past that count are left as they were.
    //
    // The first SysEx message that arrives after a SendSysEx and before the
    // receive is armed is kept (up to kEarlyCapacity bytes) and taken at once:
    // it is the answer, and over JACK it can come within one period, before
    // the caller gets here. Anything else arriving outside a receive is
    // dropped; the next SendSysEx drops a kept answer that nobody took.
    //
    // `poll` is how often the wait looks; a check that wants the answer at
    // once looks more often than the Receive command does.
    std::size_t ReceiveSysEx(unsigned char* buffer, std::size_t capacity,
                             std::chrono::milliseconds poll = kReceivePoll);
    // Why the input can deliver nothing (port gone, server stopped), or None.
    MidiFault InputState() const;
    // Note On / Note Off, on channel 1 unless another (1..16) is given.
    // Failures are not reported through the Reporter: a run of notes would
    // raise a message box per note.
    MidiResult SendNoteOn(int velocity, int note, int channel = 1);
    MidiResult SendNoteOff(int note, int channel = 1);

    // What went out and came in, when enabled.
    MidiMonitor& Monitor() { return m_monitor; }

    void SetClock(Clock clock);
    // Pauses the way the transport does (the Panic command's pauses use this).
    void Sleep(std::chrono::milliseconds duration) const;
    std::chrono::steady_clock::time_point Now() const;

private:
    // Called on the MIDI system's thread.
    void MidiInProc(const unsigned char* data, std::size_t length);
    void Report(const std::string& text) const;
    MidiResult SendShort(const unsigned char (&msg)[3]);
    // Moves the hand-over to `state` once the callback is not writing.
    void Settle(int state);
    void Disarm();

    enum ReceiveState : int { kIdle, kPrimed, kEarlyWriting, kEarlyDone, kArmed, kWriting, kDone };

    std::unique_ptr<MidiOutDevice> m_hMidiOut;
    std::unique_ptr<MidiInDevice> m_hMidiIn;
    Reporter m_report;
    Pause m_pause;
    Clock m_clock;
    MidiMonitor m_monitor;

    // Hand-over between the window thread and the MIDI thread without a lock:
    // the window arms a buffer (kArmed); the callback claims it (kWriting),
    // copies, and publishes (kDone). After a send (kPrimed) the callback
    // keeps an early answer the same way (kEarlyWriting, kEarlyDone). Buffers
    // and counts are only touched by the side that holds the claim.
    std::atomic<int> m_receiveState{kIdle};
    unsigned char* m_receiveBuffer = nullptr;
    std::size_t m_receiveCapacity = 0;
    std::size_t m_receivedLength = 0;
    std::array<unsigned char, kEarlyCapacity> m_early{};
    std::size_t m_earlyLength = 0;
};
