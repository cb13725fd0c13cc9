/*
 * Runs the exchanges with the synth over a borrowed transport and returns failures as values.
 * Messages go out through Paced or PacedNote, which wait until m_cableFree, send, and then move
 * that time on by what the message needs. Request adds the reading and checking of an answer;
 * SendVerified and Panic are built from these pieces. The waits block the calling thread, and
 * m_cableFree has no lock, so calls on one object must not overlap.
 */
#include "SynthExchange.h"

#include "MidiTools.h"
#include "Randomize.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPanicNotes = 50;
constexpr int kPanicVelocity = 1;
constexpr std::chrono::milliseconds kPanicSettle{500};
// Longer than the 0.96 ms a note message takes on the cable, so this pause sets the pace: 50 notes
// take at least 500 ms.
constexpr std::chrono::milliseconds kPanicNotePause{10};

}  // namespace

SynthExchange::SynthExchange(MidiTools& midi, std::chrono::milliseconds gap) : m_midi(midi), m_gap(gap) {}

void SynthExchange::WaitForCable() {
    const auto now = m_midi.Now();
    // Rounded up, since Sleep is given whole milliseconds: 0.96 ms cut to 0 would let the next
    // message out too early.
    if (now < m_cableFree) m_midi.Sleep(std::chrono::ceil<std::chrono::milliseconds>(m_cableFree - now));
}

// The same reckoning as WaitForCable without the sleep, also rounded up, so a caller who comes
// back after this time is not early.
std::chrono::milliseconds SynthExchange::UntilCableFree() const {
    const auto now = m_midi.Now();
    return now < m_cableFree ? std::chrono::ceil<std::chrono::milliseconds>(m_cableFree - now)
                             : std::chrono::milliseconds{0};
}

void SynthExchange::Occupy(std::size_t bytes, bool sound) {
    // Sets the time anew instead of adding to it, so WaitForCable must have run before the send,
    // or time still owed would be lost. A 261-byte sound takes 261 × 320 µs = 83.52 ms; with the
    // default gap the cable is free after 103.52 ms.
    m_cableFree = m_midi.Now() + kCableByte * static_cast<long>(bytes);
    if (sound) m_cableFree += m_gap;
}

MidiResult SynthExchange::Paced(const unsigned char* data, std::size_t length, bool sound) {
    WaitForCable();
    MidiResult result = m_midi.SendSysEx(data, length);
    // A message that was refused takes no cable time, so the next one need not wait for it.
    if (result.Ok()) Occupy(length, sound);
    return result;
}

MidiResult SynthExchange::PacedNote(bool on, int note, int velocity, int channel) {
    WaitForCable();
    // The transport takes velocity before note, the other way round from this method. A Note Off
    // ignores the velocity given.
    MidiResult result = on ? m_midi.SendNoteOn(velocity, note, channel) : m_midi.SendNoteOff(note, channel);
    if (result.Ok()) Occupy(3, false);
    return result;
}

ReceivedSound SynthExchange::RequestSound() { return Request(MidiTools::kReceivePoll); }

ReceivedSound SynthExchange::Request(std::chrono::milliseconds poll) {
    ReceivedSound received;
    const MidiResult sent = Paced(kDumpRequest.data(), kDumpRequest.size(), false);
    if (!sent.Ok()) {
        received.result = ExchangeResult::NotSent(sent);
        return received;
    }
    // The buffer is given its full size for the transport to write into, then cut to the bytes
    // that came, so after silence the message is empty.
    received.message.assign(kAnswerCapacity, 0);
    const std::size_t length = m_midi.ReceiveSysEx(received.message.data(), received.message.size(), poll);
    received.message.resize(length);
    ExchangeResult& result = received.result;
    result.length = length;
    if (length == 0) {
        result.outcome = Outcome::NoAnswer;
        // Asked only after an empty answer, to tell a port that failed from a synth that kept
        // silent.
        result.fault = m_midi.InputState();
        return received;
    }
    result.check = CheckPatchMessage(received.message.data(), length);
    // Only a wrong checksum counts as a damaged sound; any other failed check means the answer is
    // no sound at all. The bytes stay in the message either way.
    switch (result.check.status) {
        case PatchCheck::Ok:
            break;
        case PatchCheck::BadChecksum:
            result.outcome = Outcome::Damaged;
            return received;
        default:
            result.outcome = Outcome::NotASound;
            return received;
    }
    received.sound = Sound::FromMessage(received.message.data(), length);
    // Keeps the rule that a Done result comes with a sound, even if a message passes the check but
    // cannot be decoded.
    if (!received.sound) result.outcome = Outcome::Damaged;
    return received;
}

ExchangeResult SynthExchange::SendSound(std::span<const unsigned char> message) {
    const MidiResult sent = Paced(message.data(), message.size(), true);
    return sent.Ok() ? ExchangeResult{} : ExchangeResult::NotSent(sent);
}

VerifiedSend SynthExchange::SendVerified(std::span<const unsigned char> message) {
    VerifiedSend verified;
    verified.sound = Sound::FromMessage(message.data(), message.size());
    verified.sent = SendSound(message);
    if (!verified.sent.Ok()) return verified;
    // The request is paced like any message, so it leaves only after the sound has crossed the
    // cable and the gap has passed. Asked sooner, the synth might not have stored the sound yet.
    ReceivedSound answer = Request(kCheckPoll);
    verified.check = answer.result;
    verified.held = std::move(answer.sound);
    if (!verified.held || !verified.sound) return verified;
    // The checksum row follows the others; a difference there says nothing more.
    for (int row = 0; row + 1 < nl3::kParamCount; ++row)
        if (verified.held->Value(row) != verified.sound->Value(row)) verified.rows.push_back(row);
    verified.nameDiffers = verified.held->NameField() != verified.sound->NameField();
    return verified;
}

std::string DescribeDifferences(const VerifiedSend& verified, std::size_t most) {
    if (!verified.held || !verified.sound) return {};
    std::vector<std::string> items;
    // The name goes first, so the limit never cuts it off unless `most` is 0.
    if (verified.nameDiffers)
        items.push_back("name \"" + verified.held->Name() + "\" \u2260 \"" + verified.sound->Name() + "\"");
    for (const int row : verified.rows) {
        items.push_back(nl3::RowLabel(row) + " " + std::to_string(verified.held->Value(row)) + " \u2260 " +
                        std::to_string(verified.sound->Value(row)));
    }
    std::string text;
    // With five differences and `most` at 3, three are listed and an ellipsis follows; with
    // exactly three there is none.
    for (std::size_t i = 0; i < items.size() && i < most; ++i) text += (i ? ", " : "") + items[i];
    if (items.size() > most) text += ", \u2026";
    return text;
}

BatchResult SynthExchange::SendSounds(const std::vector<std::vector<unsigned char>>& messages,
                                      const std::function<void(std::size_t, std::size_t)>& progress) {
    BatchResult batch;
    batch.total = messages.size();
    for (const std::vector<unsigned char>& message : messages) {
        // Holds the latest send, so after a stop it says why, and `sent` is also the index of the
        // message that failed. An empty list gives Done with 0 of 0.
        batch.result = SendSound(message);
        if (!batch.result.Ok()) break;
        ++batch.sent;
        if (progress) progress(batch.sent, batch.total);
    }
    return batch;
}

// Goes on after a failure, so that one lost Note Off does not leave the later notes sounding. Only
// the first failure is kept, and one from the Note Ons before it stays.
void SynthExchange::NoteOffs(PanicResult& result) {
    for (int note = 1; note <= kPanicNotes; ++note) {
        const MidiResult off = PacedNote(false, note);
        if (!off.Ok() && result.notes.Ok()) result.notes = ExchangeResult::NotSent(off);
        m_midi.Sleep(kPanicNotePause);
    }
}

ExchangeResult SynthExchange::Play(const TestNote& note) {
    const MidiResult on = PacedNote(true, note.note, note.velocity, note.channel);
    if (!on.Ok()) return ExchangeResult::NotSent(on);
    // Blocks for the whole length of the note, counted from when the Note On was handed over.
    m_midi.Sleep(note.length);
    const MidiResult off = PacedNote(false, note.note, 0, note.channel);
    return off.Ok() ? ExchangeResult{} : ExchangeResult::NotSent(off);
}

// Where the quiet copy goes out, the settling time and the two passes over the notes alone take at
// least 500 + 2 × 500 = 1,500 ms on the calling thread, and `step` is called on that thread too.
PanicResult SynthExchange::Panic(const std::function<void(PanicStep)>& step) {
    PanicResult result;
    if (step) step(PanicStep::Waiting);
    const ReceivedSound dump = RequestSound();
    if (step) step(PanicStep::Quieting);
    result.dump = dump.result;
    std::optional<Sound> restore;
    if (result.dump.Ok()) {
        restore = Sound::FromMessage(dump.message.data(), dump.message.size());
        if (!restore) result.dump.outcome = Outcome::Damaged;
    }

    // Asked again because the decoding above may have turned the result to Damaged; past this test
    // `restore` holds a sound.
    if (result.dump.Ok()) {
        const Sound::Message quiet = ApplyPanic(*restore).ToMessage();
        result.quiet = SendSound(quiet);
    }
    // `quiet` is empty when there was no sound to make a copy from. On this path `restore` in the
    // result stays empty, as nothing was sent that needs undoing.
    if (!result.quiet || !result.quiet->Ok()) {
        NoteOffs(result);
        return result;
    }

    // Counted from the end of the send, so it covers the 103.52 ms of cable time and default gap.
    m_midi.Sleep(kPanicSettle);
    result.notesOn = true;
    // From here on there is no early return: the synth holds the quiet copy, and a failed note
    // must not keep its own sound from going back.
    for (int note = 1; note <= kPanicNotes; ++note) {
        const MidiResult on = PacedNote(true, note, kPanicVelocity);
        if (!on.Ok() && result.notes.Ok()) result.notes = ExchangeResult::NotSent(on);
        m_midi.Sleep(kPanicNotePause);
    }
    NoteOffs(result);
    const Sound::Message back = restore->ToMessage();
    // Comes after the Note Offs, so the notes are released while the quiet copy is still in place.
    // Nothing waits here for the cable; the next send does.
    result.restore = SendSound(back);
    return result;
}
