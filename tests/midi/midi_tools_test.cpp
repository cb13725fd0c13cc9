/*
 * Checks how MidiTools sends, receives and closes, how MidiMonitor records traffic, and how port
 * names are shortened for matching and display. Most tests build a Rig: the MidiTools in it owns a
 * fake output and a fake input, while the test keeps raw pointers to them to inject faults and
 * deliver messages. Waiting is simulated, since the pause callback only notes the duration and
 * then runs the test's script, so arrivals happen at an exact point of a receive. Two tests use a
 * real second thread instead, one for the receive hand-over and one for the monitor. Tables of
 * cases get a fresh Rig per case, so no state leaks from one row to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeMidi.h"
#include "MidiPorts.h"
#include "MidiTools.h"

using namespace std::chrono_literals;

namespace {

// A complete SysEx, F0 to F7, used as the request in the send tests. The three messages below are
// not SysEx, so a receive has to ignore them.
const Bytes kDump = FromHex("F0 33 7F 09 30 04 00 F7");
const Bytes kNoteOn = FromHex("90 40 7F");
const Bytes kClock = FromHex("F8");
const Bytes kController = FromHex("B0 07 64");

// A MidiTools over fakes, with a Pause that takes no time and delivers what
// the script says arrives during the n-th pause (counted from 1).
struct Rig {
    // Leaving out a port passes a null pointer to MidiTools, and the matching raw pointer stays
    // null too. Tests that switch a port off must therefore not touch `out` or `in` without a
    // check.
    explicit Rig(bool withOut = true, bool withIn = true) {
        std::unique_ptr<FakeOut> o;
        std::unique_ptr<FakeIn> i;
        if (withOut) o = std::make_unique<FakeOut>(log);
        if (withIn) i = std::make_unique<FakeIn>(log);
        // The raw pointers must be taken before the moves below, which leave `o` and `i` empty.
        out = o.get();
        in = i.get();
        // Both callbacks capture `this`, so a Rig has to stay where it was built; a copy or move
        // would leave them pointing at the old object.
        midi = std::make_unique<MidiTools>(
            std::move(o), std::move(i), [this](const std::string& text) { reports.push_back(text); },
            [this](std::chrono::milliseconds d) {
                // Recorded before the script runs, so the size is already the number of the
                // current pause, starting at 1. Clearing `pauses` therefore also restarts the
                // script's count.
                pauses.push_back(d);
                if (duringPause) duringPause(static_cast<int>(pauses.size()));
            });
    }

    // Messages that arrive during pause n.
    void Script(std::map<int, std::vector<Bytes>> arrivals) {
        // The map is captured by value because the function runs long after Script has returned.
        // Messages of one pause are delivered in list order, and a pause without an entry brings
        // nothing. Needs a Rig with an input.
        duringPause = [this, arrivals](int n) {
            const auto it = arrivals.find(n);
            if (it != arrivals.end())
                for (const Bytes& m : it->second) in->Deliver(m);
        };
    }

    FakeLog log;
    FakeOut* out = nullptr;  // owned by midi
    FakeIn* in = nullptr;    // owned by midi
    std::vector<std::string> reports;
    std::vector<std::chrono::milliseconds> pauses;
    // May be empty, in which case pauses pass and nothing arrives.
    std::function<void(int)> duringPause;
    // Declared last so that it is destroyed first: the log and the vectors its callbacks write to
    // are then still alive while the ports close.
    std::unique_ptr<MidiTools> midi;
};

// A missing port gives NotOpen with no report, even when only the input is missing. A device fault
// is returned and reported exactly once, with the system's text if there is one and a substitute
// otherwise.
TEST(MidiToolsSend, SendsOnlyWhenBothPortsAreOpenAndReportsFailures) {
    struct Case {
        const char* name;
        bool withOut;
        bool withIn;
        MidiFault deviceFault;
        std::string deviceText;
        MidiFault result;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"both open", true, true, MidiFault::None, "", MidiFault::None, {}},
        {"output only", true, false, MidiFault::None, "", MidiFault::NotOpen, {}},
        {"input only", false, true, MidiFault::None, "", MidiFault::NotOpen, {}},
        {"refused with the system's text", true, true, MidiFault::Refused, "MIDI Out busy", MidiFault::Refused,
         {"MIDI Out busy"}},
        {"refused without a text", true, true, MidiFault::Refused, "", MidiFault::Refused,
         {"Problem sending the sound..."}},
        {"port gone", true, true, MidiFault::PortGone, "", MidiFault::PortGone,
         {DescribeFault(MidiFault::PortGone)}},
        {"server stopped", true, true, MidiFault::ServerStopped, "", MidiFault::ServerStopped,
         {DescribeFault(MidiFault::ServerStopped)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.withOut, c.withIn);
        // Null in the "input only" case.
        if (rig.out) {
            rig.out->fault = c.deviceFault;
            rig.out->failText = c.deviceText;
        }
        EXPECT_EQ(rig.midi->SendSysEx(kDump.data(), kDump.size()).fault, c.result);
        const bool sent = c.result == MidiFault::None;
        EXPECT_EQ(rig.log.sent, sent ? std::vector<Bytes>{kDump} : std::vector<Bytes>{});
        EXPECT_EQ(rig.reports, c.reports);
        // Sending must not wait, whether it succeeds or fails.
        EXPECT_TRUE(rig.pauses.empty());
    }
}

TEST(MidiToolsSend, NotesOnChannelOneTellTheirResultWithoutAMessageBox) {
    Rig rig(true, false);  // notes need only the output
    EXPECT_TRUE(rig.midi->SendNoteOn(1, 60).Ok());
    EXPECT_TRUE(rig.midi->SendNoteOff(60).Ok());
    // The arguments are velocity, then note: (127, 0) must give 90 00 7F, while (1, 60) gives 90
    // 3C 01. Using the extremes 0 and 127 exposes swapped arguments.
    rig.midi->SendNoteOn(127, 0);
    rig.midi->SendNoteOff(127);
    EXPECT_EQ(rig.log.sent, (std::vector<Bytes>{FromHex("90 3C 01"), FromHex("80 3C 00"), FromHex("90 00 7F"), FromHex("80 7F 00")}));

    rig.out->fault = MidiFault::PortGone;
    EXPECT_EQ(rig.midi->SendNoteOn(1, 60).fault, MidiFault::PortGone);
    EXPECT_EQ(rig.midi->SendNoteOff(60).fault, MidiFault::PortGone);
    // Unlike a failed SendSysEx, a failed note is told by the return value alone.
    EXPECT_TRUE(rig.reports.empty());
}

TEST(MidiToolsReceive, WaitsForTheFirstSysExAndTellsItsLength) {
    // The first argument is the total length, F0 and F7 included; the second is the byte repeated
    // between them. Different fill bytes show which message landed in the buffer.
    const Bytes patch = SysEx(261, 0x11);
    const Bytes tenBytes = SysEx(10, 0x22);
    const Bytes tooLong = SysEx(300, 0x33);
    struct Case {
        const char* name;
        std::map<int, std::vector<Bytes>> arrivals;
        std::size_t length;  // what ReceiveSysEx returns
        Bytes expected;      // the first `length` bytes of the buffer
        // A wait ends after six pauses, 3 seconds in all. The row that delivers in pause 7
        // therefore never gets to deliver.
        std::size_t pauses;  // 500 ms each
    };
    const Case cases[] = {
        {"a patch during the first pause", {{1, {patch}}}, 261, patch, 1},
        {"a short SysEx leaves the rest of the buffer alone", {{2, {tenBytes}}}, 10, tenBytes, 2},
        {"notes, controllers and clock neither end the wait nor land in the buffer",
         {{1, {kNoteOn, kClock}}, {2, {kController}}, {3, {patch}}},
         261,
         patch,
         3},
        {"a message longer than the buffer fills it; the rest is lost",
         {{1, {tooLong}}},
         261,
         Bytes(tooLong.begin(), tooLong.begin() + 261),
         1},
        {"only the first SysEx counts", {{2, {tenBytes, patch}}}, 10, tenBytes, 2},
        {"nothing within the bound", {}, 0, {}, 6},
        {"an answer after the bound is too late", {{7, {patch}}}, 0, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Script(c.arrivals);
        // Guard bytes behind the 261 the receive may use.
        Bytes memory(261 + 16, 0xAA);
        EXPECT_EQ(rig.midi->ReceiveSysEx(memory.data(), 261), c.length);
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), memory.begin()));
        // Starts at the returned length, not at the capacity. For the 10-byte message, bytes 10 to
        // 276 must all still be 0xAA, which covers the unused part of the buffer as well as the
        // guard.
        EXPECT_TRUE(std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(c.length), memory.end(),
                                [](unsigned char b) { return b == 0xAA; }));
        // Compares the number of pauses and the length of each, so a receive that keeps waiting
        // after its message has come fails here.
        EXPECT_EQ(rig.pauses, std::vector<std::chrono::milliseconds>(c.pauses, 500ms));
    }
}

TEST(MidiToolsReceive, KeepsNothingOutsideACall) {
    Rig rig;
    Bytes buffer(261, 0xAA);
    const Bytes untouched = buffer;

    // Before any receive.
    rig.in->Deliver(SysEx(261, 0x11));
    // No SendSysEx came first, so the message delivered above is not kept as an answer and the
    // receive waits in vain.
    EXPECT_EQ(rig.midi->ReceiveSysEx(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(buffer, untouched);

    // After a receive has returned, a late message neither changes its buffer
    // nor ends the next receive.
    rig.pauses.clear();
    // The script counts from 1 again because `pauses` was just cleared.
    rig.Script({{1, {SysEx(10, 0x22)}}});
    ASSERT_EQ(rig.midi->ReceiveSysEx(buffer.data(), buffer.size()), 10u);
    const Bytes received = buffer;
    // Without this, clearing `pauses` below would make the script deliver its 10-byte message
    // again in the next receive's first pause.
    rig.duringPause = nullptr;
    rig.in->Deliver(SysEx(261, 0x33));
    EXPECT_EQ(buffer, received);
    rig.pauses.clear();
    EXPECT_EQ(rig.midi->ReceiveSysEx(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(rig.pauses.size(), 6u);
    EXPECT_EQ(buffer, received);
}

// Over JACK the answer can arrive between SendSysEx and ReceiveSysEx.
TEST(MidiToolsReceive, TakesTheAnswerThatCameBeforeTheReceive) {
    const Bytes patch = SysEx(261, 0x11);
    const Bytes tooLong = SysEx(300, 0x33);
    struct Case {
        const char* name;
        std::vector<Bytes> answers;  // delivered while the request is sent
        bool sendFails;
        bool sendAgain;  // another SendSysEx (not answered) before the receive
        std::size_t length;
        Bytes expected;
        std::size_t pauses;
    };
    const Case cases[] = {
        {"taken without a pause", {patch}, false, false, 261, patch, 0},
        {"only the first one", {SysEx(10, 0x22), patch}, false, false, 10, SysEx(10, 0x22), 0},
        {"cut to the buffer", {tooLong}, false, false, 261, Bytes(tooLong.begin(), tooLong.begin() + 261), 0},
        {"not after a failed send", {patch}, true, false, 0, {}, 6},
        {"dropped by the next send", {patch}, false, true, 0, {}, 6},
        {"short messages are no answer", {kNoteOn, kClock}, false, false, 0, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.sendFails) rig.out->fault = MidiFault::Refused;
        // Runs inside SendSysEx, so the answers are there before ReceiveSysEx is called. The
        // captured references stay valid because the Rig lives only for this round of the loop.
        rig.out->onSend = [&](const Bytes&) {
            for (const Bytes& m : c.answers) rig.in->Deliver(m);
        };
        rig.midi->SendSysEx(kDump.data(), kDump.size());
        if (c.sendAgain) {
            // The second send must go unanswered; otherwise the receive would find a fresh answer
            // and the test could not show that the old one was dropped.
            rig.out->onSend = nullptr;
            rig.midi->SendSysEx(kDump.data(), kDump.size());
        }
        Bytes memory(261 + 16, 0xAA);
        EXPECT_EQ(rig.midi->ReceiveSysEx(memory.data(), 261), c.length);
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), memory.begin()));
        EXPECT_TRUE(std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(c.length), memory.end(),
                                [](unsigned char b) { return b == 0xAA; }));
        EXPECT_EQ(rig.pauses.size(), c.pauses);

        // Taken once: the next receive waits again.
        rig.pauses.clear();
        // Also covers the row with two answers: the second SysEx must not have been queued for a
        // later receive.
        EXPECT_EQ(rig.midi->ReceiveSysEx(memory.data(), 261), 0u);
        EXPECT_EQ(rig.pauses.size(), 6u);
    }
}

TEST(MidiToolsReceive, DoesNotWaitOnAPortThatIsGone) {
    Rig rig;
    Bytes buffer(261, 0xAA);
    rig.in->state = MidiFault::PortGone;
    // The port state is looked at before the first pause, so a dead port costs no waiting time.
    EXPECT_EQ(rig.midi->ReceiveSysEx(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(rig.midi->InputState(), MidiFault::PortGone);
    EXPECT_TRUE(rig.pauses.empty());

    // Gone while waiting: the wait ends at the next look.
    rig.in->state = MidiFault::None;
    // The state changes during pause 2 and is noticed right after it, so two pauses are counted
    // instead of the full six.
    rig.duringPause = [&rig](int n) {
        if (n == 2) rig.in->state = MidiFault::ServerStopped;
    };
    EXPECT_EQ(rig.midi->ReceiveSysEx(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(rig.pauses.size(), 2u);
    EXPECT_EQ(buffer, Bytes(261, 0xAA));
}

TEST(MidiToolsLifetime, StopsDeliveryThenClosesOutputBeforeInput) {
    struct Case {
        const char* name;
        bool withOut;
        bool withIn;
        // IsOpen needs both ports; one alone gives false, although that port is still closed
        // properly.
        bool open;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"both", true, true, true, {"handler set", "handler removed", "out closed", "in closed"}},
        {"input only", false, true, false, {"handler set", "handler removed", "in closed"}},
        {"output only", true, false, false, {"out closed"}},
        {"none", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.withOut, c.withIn);
        EXPECT_EQ(rig.midi->IsOpen(), c.open);
        // Destroys MidiTools and with it the fakes. The events are compared in order: the handler
        // has to go before any port closes, so that no callback reaches an object being torn down.
        rig.midi.reset();
        EXPECT_EQ(rig.log.events, c.events);
    }
}

// The callback thread delivers without pause while the window thread arms and
// disarms receives. Under ThreadSanitizer this shows any race in the
// hand-over; everywhere it checks that a receive yields either nothing or
// one whole message, and that nothing is written between receives.
TEST(MidiToolsReceive, HandOverBetweenThreadsIsClean) {
    FakeLog log;
    auto in = std::make_unique<FakeIn>(log);
    FakeIn* input = in.get();
    // The pause only yields, so the rounds run fast and the callback thread gets a chance to
    // deliver within the wait. `input` stays valid because `midi` lives to the end of the test.
    MidiTools midi(std::make_unique<FakeOut>(log), std::move(in), {},
                   [](std::chrono::milliseconds) { std::this_thread::yield(); });

    // The lengths make the result tell its source: 20 means `a` whole, 32 means `b` cut to the
    // capacity, and 0 means nothing came. Any other length is a failure.
    const Bytes a = SysEx(20, 0x11);
    const Bytes b = SysEx(40, 0x22);  // longer than the buffer
    std::atomic<bool> stop{false};
    std::thread callbacks([&] {
        while (!stop.load()) {
            input->Deliver(a);
            input->Deliver(kNoteOn);
            input->Deliver(b);
        }
    });

    constexpr std::size_t kCapacity = 32;
    Bytes buffer(kCapacity + 8, 0x55);
    bool sawA = false;
    bool sawB = false;
    // The checks in the loop are EXPECT, not ASSERT: an early return would destroy a thread that
    // is still joinable, which ends the program. HasFailure leaves the loop instead, and the join
    // below is still reached.
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        const Bytes before = buffer;
        std::this_thread::yield();
        EXPECT_EQ(buffer, before) << "written outside a receive";
        // 0x55 occurs in neither message, so any byte written past the returned length shows up in
        // the check at the end of the round.
        std::fill(buffer.begin(), buffer.end(), 0x55);
        // Every other round as a request and its answer, so that answers are
        // also kept between send and receive.
        if (round % 2 == 0) midi.SendSysEx(kDump.data(), kDump.size());
        const std::size_t n = midi.ReceiveSysEx(buffer.data(), kCapacity);
        const Bytes got(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        if (n == a.size()) {
            EXPECT_EQ(got, a);
            sawA = true;
        } else if (n == kCapacity) {
            EXPECT_EQ(got, Bytes(b.begin(), b.begin() + kCapacity));
            sawB = true;
        } else {
            EXPECT_EQ(n, 0u);
        }
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(),
                                [](unsigned char x) { return x == 0x55; }));
    }
    stop.store(true);
    callbacks.join();
    // Without this, a run in which every receive returned 0 would pass.
    EXPECT_TRUE(sawA && sawB);
}

}  // namespace

namespace {

TEST(MidiMonitor, KeepsWhatWentOutAndCameInInTimeOrderOnlyWhileEnabled) {
    Rig rig;
    MidiMonitor& monitor = rig.midi->Monitor();
    rig.midi->SendSysEx(kDump.data(), kDump.size());  // not recorded yet
    monitor.Enable(true);
    rig.midi->SendSysEx(kDump.data(), kDump.size());
    rig.in->Deliver(kClock);
    rig.midi->SendNoteOn(1, 60);
    rig.out->fault = MidiFault::PortGone;
    rig.midi->SendNoteOff(60);  // did not go out: not recorded

    std::vector<std::pair<bool, Bytes>> seen;
    // Drain hands over the recorded messages oldest first and returns how many were lost to
    // overflow, here none.
    EXPECT_EQ(monitor.Drain([&](const MidiMonitor::Message& m) {
        EXPECT_EQ(m.length, m.bytes.size());
        seen.emplace_back(m.sent, m.bytes);
    }), 0u);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, Bytes>>{{true, kDump}, {false, kClock}, {true, FromHex("90 3C 01")}}));
    seen.clear();
    // Draining removes what it hands over, so a second pass finds nothing.
    monitor.Drain([&](const MidiMonitor::Message& m) { seen.emplace_back(m.sent, m.bytes); });
    EXPECT_TRUE(seen.empty());

    monitor.Enable(false);
    rig.in->Deliver(kClock);
    monitor.Drain([&](const MidiMonitor::Message& m) { seen.emplace_back(m.sent, m.bytes); });
    EXPECT_TRUE(seen.empty());
}

// The MIDI thread records while the window thread drains: nothing torn, the
// overflow counted, nothing lost besides it. Under ThreadSanitizer this shows
// any race in the ring.
TEST(MidiMonitor, RecordsFromTheMidiThreadWhileTheWindowDrains) {
    MidiMonitor monitor;
    monitor.Enable(true);
    constexpr int kMessages = 20000;
    std::thread midi([&] {
        for (int i = 0; i < kMessages; ++i) {
            // Lengths run from 8 to 307 and fill bytes from 0 to 0x6F, below the range of status
            // bytes. Neighbouring messages differ in fill: i = 299 gives 307 bytes of 0x4B, i =
            // 300 gives 8 bytes of 0x4C. A mix of two messages would thus break the check for one
            // repeated byte.
            const Bytes m = SysEx(8 + static_cast<std::size_t>(i % 300), static_cast<unsigned char>(i % 0x70));
            monitor.Record(false, m.data(), m.size());
        }
    });
    int received = 0;
    std::size_t dropped = 0;
    const auto take = [&](const MidiMonitor::Message& m) {
        ASSERT_EQ(m.bytes.front(), 0xF0);
        ASSERT_EQ(m.bytes.back(), 0xF7);
        ASSERT_TRUE(std::all_of(m.bytes.begin() + 1, m.bytes.end() - 1, [&](unsigned char b) { return b == m.bytes[1]; }));
        ++received;
    };
    // Each message must end up either handed over or counted as dropped, so the sum reaches 20000.
    // Adding up the results works because Drain reports only the losses since the previous call.
    while (received + static_cast<int>(dropped) < kMessages) {
        dropped += monitor.Drain(take);
        std::this_thread::yield();
    }
    midi.join();
    // Once the writer has finished, a last pass picks up anything left over; a message counted
    // twice would push the sum above 20000.
    dropped += monitor.Drain(take);
    EXPECT_EQ(received + static_cast<int>(dropped), kMessages);
    // Rules out a run in which everything was counted as dropped.
    EXPECT_GT(received, 0);
}

}  // namespace

namespace {

// Only a final blank followed by digits, a colon and digits is cut. "Synth MIDI 1 24:0" loses
// "24:0" but keeps the 1, which belongs to the name. Incomplete endings such as "24:" or "a:0"
// leave the name as it is.
TEST(PortNames, AlsaNumbersDoNotCountWhenAPortIsFoundAgain) {
    const std::pair<const char*, const char*> cases[] = {
        {"Synth:Synth MIDI 1 24:0", "Synth:Synth MIDI 1"},
        {"pelorin-vsynth:Pelorin Virtual NL3 128:0", "pelorin-vsynth:Pelorin Virtual NL3"},
        {"pelorin-vsynth:Pelorin Virtual NL3", "pelorin-vsynth:Pelorin Virtual NL3"},
        {"Odd:Port 24:", "Odd:Port 24:"},
        {"Odd:Port a:0", "Odd:Port a:0"},
        {"NoBlank", "NoBlank"},
    };
    for (const auto& [name, stable] : cases) EXPECT_EQ(StablePortName(name), stable) << name;
}

// An alias starting with "alsa_pcm:" supplies the label, without that prefix; an alias that merely
// repeats the port name is passed over. A "Midi-Bridge:" name loses its prefix and the bracketed
// part, leaving device and port. Names that fit neither pattern come back unchanged, so a port
// always has a label here.
TEST(PortNames, BridgePortsAreCalledByTheirDevice) {
    struct Case {
        const char* name;
        std::vector<std::string> aliases;
        const char* label;
    };
    const Case cases[] = {
        {"pelorin-vsynth:Pelorin Virtual NL3", {}, "pelorin-vsynth:Pelorin Virtual NL3"},
        {"system:midi_capture_1", {"alsa_pcm:Scarlett-2i4-USB/midi_capture_1"}, "Scarlett-2i4-USB/midi_capture_1"},
        {"system:midi_playback_2", {"system:midi_playback_2", "alsa_pcm:UM-ONE/midi_playback_1"}, "UM-ONE/midi_playback_1"},
        {"system:midi_capture_3", {}, "system:midi_capture_3"},
        {"Midi-Bridge:Scarlett 2i4 USB:(capture_0) Scarlett 2i4 USB MIDI 1", {},
         "Scarlett 2i4 USB: Scarlett 2i4 USB MIDI 1"},
        {"Midi-Bridge:Midi Through:(playback_0) Midi Through Port-0", {}, "Midi Through: Midi Through Port-0"},
        {"Midi-Bridge:odd name without a port", {}, "Midi-Bridge:odd name without a port"},
    };
    for (const Case& c : cases) EXPECT_EQ(JackPortLabel(c.name, c.aliases), c.label) << c.name;
}

}  // namespace
