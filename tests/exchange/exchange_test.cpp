/*
 * Drives SynthExchange against a scripted synth and compares what went out, when, and what the
 * caller is told. A test builds a Rig, sets the answer or the fault, and only then calls the
 * exchange, which reaches the fake synth through MidiTools. Requests, plain and verified sends,
 * test notes and the panic sequence all share one cable, so the tests also check that a call waits
 * for the bytes of the call before it. Faults are placed by the number of messages already sent,
 * so a change in the order of sends moves them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeSynth.h"
#include "MidiTools.h"
#include "NL3Patch.h"
#include "PanicSequence.h"
#include "PatchBytes.h"
#include "SynthExchange.h"
#include "RandomSounds.h"

using namespace std::chrono_literals;

namespace {

const Bytes kRequest(kDumpRequest.begin(), kDumpRequest.end());

// The date is fixed, so the name in the message does not depend on the day the test runs.
// Different seeds give the sounds of a batch different bytes, which lets a comparison see their
// order.
Bytes SomeSound(std::time_t seed = 3) { return Build(RandomSound(seed, "24/05/17")); }

struct Rig {
    explicit Rig(std::chrono::milliseconds gap = SynthExchange::kDefaultGap)
        : midi(synth.MakeTools()), exchange(*midi, gap) {}

    // The order of these members matters: the tools are made from the synth and the exchange from
    // the tools, and they are destroyed the other way round, so each outlives what was built on
    // it.
    FakeSynth synth;
    std::unique_ptr<MidiTools> midi;
    SynthExchange exchange;
};

struct RequestCase {
    const char* name;
    std::optional<Bytes> answer;  // nothing: the synth stays silent
    MidiFault sendFault;          // the request fails with this
    MidiFault inputState;         // the input port while waiting
    Outcome outcome;
    MidiFault fault;
    std::size_t pauses;  // 500 ms looks
};

// Framed by F0 and F7 but only 10 bytes long, so it arrives as a complete message and is turned
// down for its length.
Bytes Short() { return FromHex("F0 33 7F 09 20 04 00 41 42 F7"); }
Bytes ForeignHeader() {
    Bytes m = SomeSound();
    // 0x43 is below 0x80 and the length stays right, so the header alone is wrong.
    m[1] = 0x43;
    return m;
}
Bytes BadChecksum() {
    Bytes m = SomeSound();
    m[259] ^= 0x20;
    return m;
}

// An answer is judged in three ways: a whole sound is Done, a wrong length or header is NotASound,
// and a failed checksum is Damaged. Without an answer, the outcome tells a request that never left
// (NotSent) from one that got no reply (NoAnswer), and the fault says why if the port was the
// cause.
TEST(RequestSound, JudgesWhatCameAndSaysWhyNothingDid) {
    const RequestCase cases[] = {
        {"a sound", SomeSound(), MidiFault::None, MidiFault::None, Outcome::Done, MidiFault::None, 1},
        {"silence", std::nullopt, MidiFault::None, MidiFault::None, Outcome::NoAnswer, MidiFault::None, 6},
        {"request refused: no wait", SomeSound(), MidiFault::Refused, MidiFault::None, Outcome::NotSent,
         MidiFault::Refused, 0},
        {"synth's port gone", std::nullopt, MidiFault::PortGone, MidiFault::None, Outcome::NotSent,
         MidiFault::PortGone, 0},
        {"input gone while waiting", std::nullopt, MidiFault::None, MidiFault::ServerStopped, Outcome::NoAnswer,
         MidiFault::ServerStopped, 0},
        {"short answer", Short(), MidiFault::None, MidiFault::None, Outcome::NotASound, MidiFault::None, 1},
        {"another device", ForeignHeader(), MidiFault::None, MidiFault::None, Outcome::NotASound, MidiFault::None, 1},
        {"checksum", BadChecksum(), MidiFault::None, MidiFault::None, Outcome::Damaged, MidiFault::None, 1},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.synth.FailSends(c.sendFault);
        rig.synth.SetInputState(c.inputState);
        if (c.sendFault == MidiFault::None) {
            if (c.answer)
                rig.synth.Answer(*c.answer);
            else
                rig.synth.Ignore();
        }
        const ReceivedSound received = rig.exchange.RequestSound();
        EXPECT_EQ(received.result.outcome, c.outcome);
        EXPECT_EQ(received.result.fault, c.fault);
        // Compares number and length of the pauses at once: one look for an answer that is there,
        // 6 x 500 ms = 3 s before silence is given up on, and none when the port's fault is
        // already known.
        EXPECT_EQ(rig.synth.Pauses(), std::vector<std::chrono::milliseconds>(c.pauses, 500ms));
        EXPECT_EQ(received.sound.has_value(), c.outcome == Outcome::Done);
        if (c.outcome == Outcome::Done) {
            const Sound::Message m = received.sound->ToMessage();
            EXPECT_EQ(Bytes(m.begin(), m.end()), *c.answer);
        }
        // The raw bytes are handed over even when they are no valid sound, so a caller can still
        // show what came.
        if (c.answer && c.outcome != Outcome::NotSent && c.inputState == MidiFault::None) {
            EXPECT_EQ(received.message, *c.answer);
        }
    }
}

TEST(RequestSound, DamagedAnswerCarriesBothChecksums) {
    Rig rig;
    rig.synth.Answer(BadChecksum());
    const ReceivedSound received = rig.exchange.RequestSound();
    ASSERT_EQ(received.result.outcome, Outcome::Damaged);
    // The bit flipped by 0x20 in byte 259 is the lowest bit of the checksum once the data is
    // unpacked, so the two values differ by exactly 1.
    EXPECT_EQ(received.result.check.foundChecksum ^ received.result.check.expectedChecksum, 0x01);
    EXPECT_EQ(received.result.length, 261u);
}

TEST(SendSounds, AllInOrderNoFasterThanACableAndTheStoreGap) {
    const std::vector<Bytes> sounds{SomeSound(1), SomeSound(2), SomeSound(3)};
    // With a gap of 0 the time on the cable must still be kept.
    for (const auto gap : {20ms, 0ms, 250ms}) {
        SCOPED_TRACE(gap.count());
        Rig rig(gap);
        std::vector<std::size_t> progress;
        const BatchResult batch =
            rig.exchange.SendSounds(sounds, [&](std::size_t sent, std::size_t total) {
                EXPECT_EQ(total, 3u);
                progress.push_back(sent);
            });
        EXPECT_TRUE(batch.result.Ok());
        EXPECT_EQ(batch.sent, 3u);
        EXPECT_EQ(rig.synth.Sent(), sounds);
        EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3}));
        // 261 bytes at 320 µs each, then the gap; waits are whole milliseconds.
        const auto& at = rig.synth.SentAt();
        // For the 20 ms gap the bounds are 103.52 and 104.52 ms, so a wait rounded up to 104 ms
        // passes, while one cut to 103 ms or a millisecond too long fails.
        for (std::size_t i = 1; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], 83520us + gap);
            EXPECT_LT(at[i] - at[i - 1], 83520us + gap + 1ms);
        }
    }
}

TEST(SendSounds, StopsAtTheFirstThatDoesNotGoOutAndCountsWhatDid) {
    const std::vector<Bytes> sounds{SomeSound(1), SomeSound(2), SomeSound(3), SomeSound(4)};
    for (const MidiFault fault : {MidiFault::PortGone, MidiFault::ServerStopped, MidiFault::Stalled}) {
        Rig rig;
        // FailFrom counts from 0: sends 0 and 1 go out and the third sound fails. The sent count
        // is therefore also the index of the first sound that did not go out.
        rig.synth.FailFrom(2, fault);
        const BatchResult batch = rig.exchange.SendSounds(sounds);
        EXPECT_EQ(batch.result.outcome, Outcome::NotSent);
        EXPECT_EQ(batch.result.fault, fault);
        EXPECT_EQ(batch.sent, 2u);
        EXPECT_EQ(batch.total, 4u);
        EXPECT_EQ(rig.synth.Sent(), std::vector<Bytes>(sounds.begin(), sounds.begin() + 2));
    }
}

// The wait has to carry over from one call to the next: SendSound may return before its bytes have
// crossed, and the request must not follow too early.
TEST(SendSounds, ARequestRightAfterASoundWaitsForTheCable) {
    Rig rig;
    const Bytes sound = SomeSound();
    ASSERT_TRUE(rig.exchange.SendSound(sound).Ok());
    rig.synth.Answer(sound);
    ASSERT_TRUE(rig.exchange.RequestSound().result.Ok());
    ASSERT_EQ(rig.synth.SentAt().size(), 2u);
    // The 20 ms are the default gap that Rig passes on; a change of kDefaultGap has to be followed
    // here.
    EXPECT_GE(rig.synth.SentAt()[1] - rig.synth.SentAt()[0], 83520us + 20ms);
}

TEST(SendVerified, ComparesWhatTheSynthHoldsValueByValue) {
    const Bytes sound = SomeSound(5);
    Bytes other = sound;
    {
        NL3Patch patch;
        // Starts from the sent sound, so that only the edits below differ. Row 5 switches between
        // 64 and 65 and differs whatever the seed gives; rows 11 to 13 get fixed values, which
        // must not be those of seed 5, or the count of four expected below no longer fits.
        ASSERT_TRUE(patch.Decode(sound.data(), sound.size(), true));
        *patch.GetParam(5)->value = patch.GetParam(5)->value[0] == 64 ? 65 : 64;
        *patch.GetParam(11)->value = 3;
        *patch.GetParam(12)->value = 4;
        *patch.GetParam(13)->value = 5;
        // The name is compared apart from the rows and does not add to their count.
        patch.SetName("Other");
        other = Build(patch);
    }
    struct Case {
        const char* name;
        std::optional<Bytes> answer;
        bool verified;
        Outcome check;
        std::size_t rows;
    };
    // The check's outcome only says whether a whole sound came back. A synth that holds another
    // sound gives Done too, and it is Verified() that tells the two apart.
    const Case cases[] = {
        {"holds it", sound, true, Outcome::Done, 0},
        {"holds another", other, false, Outcome::Done, 4},
        {"does not answer", std::nullopt, false, Outcome::NoAnswer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.answer)
            rig.synth.Answer(*c.answer);
        else
            rig.synth.Ignore();
        const VerifiedSend verified = rig.exchange.SendVerified(sound);
        EXPECT_EQ(verified.Verified(), c.verified);
        EXPECT_TRUE(verified.sent.Ok());
        EXPECT_EQ(verified.check.outcome, c.check);
        EXPECT_EQ(verified.rows.size(), c.rows);
        EXPECT_EQ(rig.synth.Sent(), (std::vector<Bytes>{sound, kRequest}));
        // The check looks every few milliseconds, not every 500.
        for (const auto pause : rig.synth.Pauses()) EXPECT_LT(pause, 500ms);
    }

    Rig rig;
    rig.synth.Answer(other);
    const VerifiedSend verified = rig.exchange.SendVerified(sound);
    const std::string text = DescribeDifferences(verified);
    // The synth's value stands on the left and the sent one on the right. Only the start is
    // compared, because the sent name depends on the seed.
    EXPECT_EQ(text.rfind("name \"Other        RND\" \u2260 \"", 0), 0u) << text;
    EXPECT_NE(text.find("OSC Mix "), std::string::npos) << text;
    // Five bytes: comma, blank and the three UTF-8 bytes of the ellipsis, which shows that not all
    // four rows are listed.
    EXPECT_EQ(text.substr(text.size() - 5), ", \u2026") << text;

    // Nothing is checked when the sound did not go out.
    Rig refused;
    refused.synth.FailSends(MidiFault::PortGone);
    const VerifiedSend notSent = refused.exchange.SendVerified(sound);
    EXPECT_EQ(notSent.sent.fault, MidiFault::PortGone);
    EXPECT_FALSE(notSent.Verified());
    EXPECT_TRUE(refused.synth.Pauses().empty());
}

TEST(Play, ANoteAfterTheSoundHasCrossedTheCable) {
    Rig rig;
    const Bytes sound = SomeSound();
    ASSERT_TRUE(rig.exchange.SendSound(sound).Ok());
    // Note 64 is 0x40 and velocity 90 is 0x5A. Channels count from 1, so channel 10 becomes the
    // low half 9 in the status bytes 0x99 and 0x89.
    const TestNote note{64, 90, 750ms, 10};
    EXPECT_TRUE(rig.exchange.Play(note).Ok());
    EXPECT_EQ(rig.synth.Sent(), (std::vector<Bytes>{sound, FromHex("99 40 5A"), FromHex("89 40 00")}));
    const auto& at = rig.synth.SentAt();
    EXPECT_GE(at[1] - at[0], 83520us + 20ms);
    EXPECT_GE(at[2] - at[1], 750ms);
    EXPECT_LT(at[2] - at[1], 752ms);

    // No Note Off after a Note On that did not go out; a failed Note Off is told.
    Rig gone;
    gone.synth.FailSends(MidiFault::PortGone);
    EXPECT_EQ(gone.exchange.Play(TestNote{}).fault, MidiFault::PortGone);
    EXPECT_TRUE(gone.synth.Pauses().empty());
    Rig late;
    // The Note On is send 0 and goes out; the Note Off is send 1 and fails. Its fault must reach
    // the caller, since the note may still be sounding.
    late.synth.FailFrom(1, MidiFault::ServerStopped);
    EXPECT_EQ(late.exchange.Play(TestNote{}).fault, MidiFault::ServerStopped);
    // The default note: channel 1, note 60, velocity 100.
    EXPECT_EQ(late.synth.Sent(), std::vector<Bytes>{FromHex("90 3C 64")});
}

TEST(Panic, PlaysThroughAQuietCopyAndSendsTheSoundBack) {
    Rig rig;
    const Bytes sound = SomeSound();
    rig.synth.Answer(sound);
    std::vector<SynthExchange::PanicStep> steps;
    const PanicResult panic = rig.exchange.Panic([&](SynthExchange::PanicStep s) { steps.push_back(s); });
    EXPECT_TRUE(panic.dump.Ok());
    // Both results are optional and are read on the next line, so the test must stop here if
    // either is missing.
    ASSERT_TRUE(panic.quiet && panic.restore);
    EXPECT_TRUE(panic.quiet->Ok() && panic.restore->Ok() && panic.notes.Ok() && panic.notesOn);
    EXPECT_EQ(rig.synth.Sent(), PanicSequence(sound));
    EXPECT_EQ(steps, (std::vector{SynthExchange::PanicStep::Waiting, SynthExchange::PanicStep::Quieting}));
}

// Whatever goes wrong, no Note On is played through a sound that is not the
// quiet copy, and every failure is told.
TEST(Panic, WithoutTheQuietCopyOnlyNoteOffs) {
    std::vector<Bytes> noteOffs;
    // Note Offs for notes 1 to 50 on channel 1, in the order in which Panic sends them.
    for (int note = 1; note <= 50; ++note) noteOffs.push_back({0x80, static_cast<unsigned char>(note), 0x00});

    {
        SCOPED_TRACE("no answer");
        Rig rig;
        rig.synth.Ignore();
        const PanicResult panic = rig.exchange.Panic();
        EXPECT_EQ(panic.dump.outcome, Outcome::NoAnswer);
        EXPECT_FALSE(panic.quiet.has_value());
        EXPECT_FALSE(panic.notesOn);
        // 51 messages in all: the request and the 50 Note Offs, with no sound among them, because
        // without a dump there is nothing to make a quiet copy from.
        std::vector<Bytes> expected{kRequest};
        expected.insert(expected.end(), noteOffs.begin(), noteOffs.end());
        EXPECT_EQ(rig.synth.Sent(), expected);
    }
    {
        SCOPED_TRACE("quiet copy refused");
        Rig rig;
        rig.synth.Answer(SomeSound());
        // The request goes out; the quiet copy and everything after it fail.
        rig.synth.FailFrom(1, MidiFault::Refused);
        const PanicResult panic = rig.exchange.Panic();
        ASSERT_TRUE(panic.quiet.has_value());
        EXPECT_EQ(panic.quiet->fault, MidiFault::Refused);
        EXPECT_FALSE(panic.notesOn);
        // The quiet copy never went out, so the synth still has its own sound and there is nothing
        // to send back.
        EXPECT_FALSE(panic.restore.has_value());
        EXPECT_EQ(panic.notes.fault, MidiFault::Refused);  // the Note Offs were tried and failed too
        EXPECT_EQ(rig.synth.Sent(), std::vector<Bytes>{kRequest});
    }
    {
        SCOPED_TRACE("port gone after the notes");
        Rig rig;
        const Bytes sound = SomeSound();
        rig.synth.Answer(sound);
        // Sends 0 to 101 go out: the request, the quiet copy and 100 note messages. Number 102 is
        // the sound going back, so a change in the number of notes has to be followed here.
        rig.synth.FailFrom(102, MidiFault::PortGone);
        const PanicResult panic = rig.exchange.Panic();
        EXPECT_TRUE(panic.quiet->Ok());
        EXPECT_TRUE(panic.notes.Ok());
        ASSERT_TRUE(panic.restore.has_value());
        EXPECT_EQ(panic.restore->fault, MidiFault::PortGone);
        const std::vector<Bytes> all = PanicSequence(sound);
        EXPECT_EQ(rig.synth.Sent(), std::vector<Bytes>(all.begin(), all.end() - 1));
    }
}

}  // namespace
