#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MidiDevice.h"
#include "PatchMessage.h"
#include "Sound.h"

class MidiTools;

// Every conversation the program has with the synth, written once for the
// window and the command-line tool: ask for its sound, send one sound or
// many, Panic. Each returns what happened as a value; the front ends turn
// that into their own words and never speak MIDI themselves.
//
// Sends are paced: a message goes out no sooner than the one before it has
// crossed a MIDI cable (31,250 baud, 10 bits a byte), and a sound leaves the
// synth a further gap to store it before anything follows.

enum class Outcome {
    Done,
    NotSent,    // a message did not go out; `fault` says why
    NoAnswer,   // the request went out, no answer came; `fault` says why when the port went
    NotASound,  // an answer came but it is not a Nord Lead 3 sound
    Damaged,    // a sound came but its checksum fails
};

struct ExchangeResult {
    Outcome outcome = Outcome::Done;
    MidiFault fault = MidiFault::None;
    std::string detail;     // the MIDI system's own words
    PatchCheckResult check;  // what is wrong with an answer
    std::size_t length = 0;  // how many bytes the answer had

    bool Ok() const { return outcome == Outcome::Done; }
    static ExchangeResult NotSent(const MidiResult& midi) { return {Outcome::NotSent, midi.fault, midi.detail, {}, 0}; }
};

struct ReceivedSound {
    ExchangeResult result;
    std::optional<Sound> sound;          // when the result is Done
    std::vector<unsigned char> message;  // the answer as it came, when one came
};

struct BatchResult {
    ExchangeResult result;  // Done, or why the send stopped
    std::size_t sent = 0;   // messages that left the program, in order
    std::size_t total = 0;
};

// What became of each step of Panic. A step that was not tried is empty.
struct PanicResult {
    ExchangeResult dump;                   // reading the synth's sound
    std::optional<ExchangeResult> quiet;   // the quiet copy
    ExchangeResult notes;                  // the first note that did not go out, else Done
    bool notesOn = false;                  // whether the Note Ons were played
    std::optional<ExchangeResult> restore; // the synth's own sound sent back
};

// A sound sent, and what the synth said it holds afterwards.
struct VerifiedSend {
    ExchangeResult sent;     // the sound going out
    ExchangeResult check;    // asking the synth for its sound
    std::vector<int> rows;   // rows whose values differ, in row order
    bool nameDiffers = false;
    std::optional<Sound> sound;  // what was sent
    std::optional<Sound> held;   // what the synth holds

    bool Verified() const { return sent.Ok() && check.Ok() && rows.empty() && !nameDiffers; }
};

// "OSC Mix 66 ≠ 64, Amp Attack 10 ≠ 12, …": what the synth holds against
// what was sent, at most `most` differences.
std::string DescribeDifferences(const VerifiedSend& verified, std::size_t most = 3);

// The note that lets the user hear the sound without a keyboard.
struct TestNote {
    int note = 60;
    int velocity = 100;
    std::chrono::milliseconds length{500};
    int channel = 1;  // 1..16
};

class SynthExchange {
public:
    // A MIDI cable carries a byte in 320 µs: 83.5 ms for a sound.
    static constexpr std::chrono::microseconds kCableByte{320};
    // What the synth is given to store a sound before the next message.
    static constexpr std::chrono::milliseconds kDefaultGap{20};
    // What the answer to a dump request may be: room for more than a sound,
    // so that an overlong answer shows as one.
    static constexpr std::size_t kAnswerCapacity = 4096;

    enum class PanicStep {
        Waiting,  // the dump request is out; waiting for the synth's sound
        Quieting  // the sound is in (or not): the rest of Panic runs
    };

    // Borrows the transport, which must outlive this object. Pacing waits
    // and measures with the transport's Sleep and Now.
    explicit SynthExchange(MidiTools& midi, std::chrono::milliseconds gap = kDefaultGap);

    // Sends the dump request and waits for the answer as the transport's
    // receive does; a refused request ends at once.
    ReceivedSound RequestSound();
    // One sound (a 261-byte message).
    ExchangeResult SendSound(std::span<const unsigned char> message);
    // One sound, then the synth's own sound asked for and compared with it
    // value by value. The check does not wait like Receive: it looks every
    // few milliseconds and ends as soon as the answer is in.
    VerifiedSend SendVerified(std::span<const unsigned char> message);
    // Sounds in order; stops at the first that does not go out. `progress`
    // hears after each one how many have gone.
    BatchResult SendSounds(const std::vector<std::vector<unsigned char>>& messages,
                           const std::function<void(std::size_t sent, std::size_t total)>& progress = {});
    // Reads the synth's sound, sends a quiet copy, releases notes 1 to 50
    // through it and sends the sound back. Without the synth's sound, or when
    // the quiet copy did not go out, it sends the Note Offs only: a patch
    // sent then would replace the synth's sound, and Note Ons would play it
    // loud.
    PanicResult Panic(const std::function<void(PanicStep)>& step = {});
    // Note On, the note's length, Note Off; after anything sent before it
    // has crossed the cable. No Note Off follows a Note On that did not go
    // out; a failed Note Off is reported all the same.
    ExchangeResult Play(const TestNote& note);

    static constexpr std::chrono::milliseconds kCheckPoll{5};

    // How long until the cable is free for the next message: zero when it
    // is. A sender that must not wait (a slider being dragged) asks this
    // first and comes back then.
    std::chrono::milliseconds UntilCableFree() const;

private:
    ReceivedSound Request(std::chrono::milliseconds poll);
    // Sends one message once the cable is free again.
    MidiResult Paced(const unsigned char* data, std::size_t length, bool sound);
    MidiResult PacedNote(bool on, int note, int velocity = 1, int channel = 1);
    void WaitForCable();
    void Occupy(std::size_t bytes, bool sound);
    void NoteOffs(PanicResult& result);

    MidiTools& m_midi;
    std::chrono::milliseconds m_gap;
    std::chrono::steady_clock::time_point m_cableFree{};
};
