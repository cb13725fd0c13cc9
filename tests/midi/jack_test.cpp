// pelorin-cli, pelorin-vsynth and the RtMidi transport over a real JACK server
// (the "jack" fixture starts one with the dummy driver when none runs). Every
// test starts virtual synths of its own, with names of their own, so tests can
// run side by side on one server.

#include <gtest/gtest.h>

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeMidi.h"
#include "JackServers.h"
#include "JackWatch.h"
#include "MidiTools.h"
#include "NL3Patch.h"
#include "Process.h"
#include "RandomSounds.h"
#include "RtMidiPorts.h"
#include "SynthExchange.h"

using namespace std::chrono_literals;

namespace {

const std::string kCli = PELORIN_CLI;
const std::string kDumpHex = "F0 33 7F 09 30 04 00 F7";

Bytes InitPatchMessage() {
    NL3Patch patch;
    const unsigned char* m = patch.BuildMessage();
    return Bytes(m, m + patch.GetMessageLength());
}

// The synth's port "client:NAME" (on ALSA with its numbers after it).
const MidiPortInfo* FindPort(const std::vector<MidiPortInfo>& ports, const std::string& name) {
    const std::string tail = ":" + name;
    for (const MidiPortInfo& p : ports) {
        const std::string stable = StablePortName(p.name);
        if (stable.size() > tail.size() && stable.compare(stable.size() - tail.size(), tail.size(), tail) == 0) return &p;
    }
    return nullptr;
}

// The program's own transport, connected to a virtual synth.
struct Transport {
    explicit Transport(const std::string& synth) {
        RtMidiPorts ports("pelorin-test");
        const std::vector<MidiPortInfo> outputs = ports.Outputs();
        const std::vector<MidiPortInfo> inputs = ports.Inputs();
        const MidiPortInfo* out = FindPort(outputs, synth);
        const MidiPortInfo* in = FindPort(inputs, synth);
        if (out == nullptr || in == nullptr) {
            error = "the synth's ports are not listed";
            return;
        }
        std::unique_ptr<MidiOutDevice> o = ports.OpenOutput(*out, error);
        std::unique_ptr<MidiInDevice> i = ports.OpenInput(*in, error);
        midi = std::make_unique<MidiTools>(
            std::move(o), std::move(i), [this](const std::string& text) { reports.push_back(text); },
            [this](std::chrono::milliseconds d) {
                ++pauses;
                std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(d, 20ms));
            });
    }

    bool Open() const { return midi && midi->IsOpen(); }

    std::unique_ptr<MidiTools> midi;
    std::string error;  // why a port did not open
    std::vector<std::string> reports;
    int pauses = 0;
};

struct ReceiveCase {
    const char* name;
    std::vector<std::string> options;
    int code;
    bool answered;        // stdout carries the synth's sound
    std::string message;  // on stderr
};

void PrintTo(const ReceiveCase& c, std::ostream* os) {
    *os << c.name;
}

class CliReceive : public testing::TestWithParam<ReceiveCase> {};

TEST_P(CliReceive, AsksOnceAndJudgesTheAnswer) {
    const ReceiveCase& c = GetParam();
    TempDir dir;
    VSynth synth(dir, UniqueName(), c.options);
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();

    const Result r = RunCommand({kCli, "receive", "--in", synth.Name(), "--out", synth.Name()}, dir);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.answered ? HexLine(InitPatchMessage()) + "\n" : "");
    if (c.message.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_EQ(r.err, "pelorin-cli: " + c.message + "\n");
    EXPECT_EQ(synth.Received(), std::vector<std::string>{kDumpHex});
}

INSTANTIATE_TEST_SUITE_P(
    FaultModes, CliReceive,
    testing::Values(
        ReceiveCase{"answers", {}, 0, true, ""},
        ReceiveCase{"no_answer", {"--no-answer"}, 1, false, "no answer from the synthesizer within 3 s"},
        ReceiveCase{"bad_checksum",
                    {"--bad-checksum"},
                    1,
                    false,
                    "the received sound is damaged (checksum failed: expected 0xE2, found 0xE3)"},
        ReceiveCase{"short",
                    {"--short"},
                    1,
                    false,
                    "the received message is not a sound (wrong length: 10 bytes, a sound is 261)"},
        ReceiveCase{"answer_after_two_polls", {"--delay", "1200"}, 0, true, ""},
        ReceiveCase{"answer_after_the_bound", {"--delay", "3600"}, 1, false, "no answer from the synthesizer within 3 s"}),
    [](const testing::TestParamInfo<ReceiveCase>& param) { return std::string(param.param.name); });

TEST(Cli, ReceiveWritesASyxFileAndKeepsTheSound) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    const auto file = dir / "sound.syx";
    const auto library = dir / "library.sqlite";
    const Result r = RunCommand({kCli, "receive", "--in", synth.Name(), "--out", synth.Name(), "-o", file.string(),
                                 "--keep", "--library", library.string()},
                                dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), InitPatchMessage());
    // --keep: the sound is in the library too, as received.
    const std::vector<std::string> kept = Lines(RunCommand({kCli, "library", "list", "--library", library.string()}, dir).out);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].find("received"), std::string::npos) << kept[0];
}

TEST(Cli, SendsEverySoundOfAFileInOrder) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    const auto file = dir / "two.syx";
    ASSERT_EQ(RunCommand({kCli, "randomize", "--seed", "7", "--count", "2", "-o", file.string()}, dir).code, 0);
    const Result sounds = RunCommand({kCli, "randomize", "--seed", "7", "--count", "2"}, dir);
    const std::vector<std::string> expected = Lines(sounds.out);
    ASSERT_EQ(expected.size(), 2u);

    const Result r = RunCommand({kCli, "send", file.string(), "--out", synth.Name()}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(synth.WaitForMessages(2));
    EXPECT_EQ(synth.Received(), expected);

    // The synth took the last one as its sound.
    const Result back = RunCommand({kCli, "receive", "--in", synth.Name(), "--out", synth.Name()}, dir);
    EXPECT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out, expected[1] + "\n");
}

TEST(Cli, SendVerifyAsksAfterEverySoundAndSaysWhatIsWrong) {
    TempDir dir;
    const auto file = dir / "two.syx";
    ASSERT_EQ(RunCommand({kCli, "randomize", "--seed", "7", "--count", "2", "-o", file.string()}, dir).code, 0);
    const std::vector<std::string> sounds = Lines(RunCommand({kCli, "randomize", "--seed", "7", "--count", "2"}, dir).out);
    {
        VSynth synth(dir, UniqueName());
        ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
        const Result r = RunCommand({kCli, "send", file.string(), "--out", synth.Name(), "--in", synth.Name(), "--verify"}, dir);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "sent 2 of 2, verified 2\n");
        // Under load a check may go unanswered once; its second look sends
        // the same sound and request again.
        std::vector<std::string> received = synth.Received();
        for (std::size_t i = 2; i + 1 < received.size();)
            if (received[i] == received[i - 2] && received[i + 1] == received[i - 1])
                received.erase(received.begin() + static_cast<std::ptrdiff_t>(i), received.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            else
                i += 2;
        EXPECT_EQ(received, (std::vector<std::string>{sounds[0], kDumpHex, sounds[1], kDumpHex}));
    }
    {
        // A synth that keeps its own sound (it answers with a spoiled copy).
        VSynth synth(dir, UniqueName("-bad"), {"--bad-checksum"});
        ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
        const Result r = RunCommand({kCli, "send", file.string(), "--out", synth.Name(), "--in", synth.Name(), "--verify"}, dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("pelorin-cli: sent 1 of 2, verified 0: sound 1 of 2 sent, but the check failed: the "
                              "received sound is damaged (checksum failed", 0),
                  0u)
            << r.err;
    }
    {
        // A synth that never answers: the check is tried once more, the
        // sound sent with it again, before the batch stops.
        VSynth synth(dir, UniqueName("-mute"), {"--no-answer"});
        ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
        const Result r = RunCommand({kCli, "send", file.string(), "--out", synth.Name(), "--in", synth.Name(), "--verify"}, dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pelorin-cli: sent 1 of 2, verified 0: sound 1 of 2 sent, but the check failed: no answer "
                         "from the synthesizer within 3 s\n");
        EXPECT_EQ(synth.Received(), (std::vector<std::string>{sounds[0], kDumpHex, sounds[0], kDumpHex}));
    }
}

TEST(Cli, PlaySoundsTheNoteForItsLength) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    const Result r = RunCommand({kCli, "play", "--out", synth.Name(), "--note", "64", "--velocity", "90", "--ms", "300",
                                 "--channel", "2", "--trace"},
                                dir);
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(synth.WaitForMessages(2));
    EXPECT_EQ(synth.Received(), (std::vector<std::string>{"91 40 5A", "81 40 00"}));
    // Held for its length; a JACK period of jitter either way.
    const std::vector<double> t = synth.Times();
    EXPECT_GE(t[1] - t[0], 0.300 - 0.011);
    // The trace shows both notes going out.
    EXPECT_EQ(Lines(r.err).size(), 2u) << r.err;
    EXPECT_NE(r.err.find("out     3  91 40 5A"), std::string::npos) << r.err;
}

TEST(Cli, PortsListsBothSidesOfTheSynthWithTheirSystem) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    const Result r = RunCommand({kCli, "ports"}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    int in = 0;
    int out = 0;
    for (const std::string& line : Lines(r.out)) {
        const std::string port = StablePortName(line);
        if (port.size() < synth.Name().size() ||
            port.compare(port.size() - synth.Name().size(), std::string::npos, synth.Name()) != 0)
            continue;
        // The system the synth opened its ports on: the ALSA sequencer where
        // there is one, else JACK.
        for (const char* system : {"\tJACK\t", "\tALSA\t"}) {
            if (line.rfind(std::string("in") + system, 0) == 0) ++in;
            if (line.rfind(std::string("out") + system, 0) == 0) ++out;
        }
    }
    EXPECT_EQ(in, 1) << r.out;
    EXPECT_EQ(out, 1) << r.out;
}

TEST(Cli, DeviceNamesMatchByPartIgnoringCaseAndMustBeUnique) {
    TempDir dir;
    const std::string stem = UniqueName();
    VSynth a(dir, stem + "-a");
    VSynth b(dir, stem + "-b");
    ASSERT_TRUE(a.Ready()) << a.Proc().Err();
    ASSERT_TRUE(b.Ready()) << b.Proc().Err();
    std::string upper = a.Name();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto file = dir / "one.syx";
    ASSERT_EQ(RunCommand({kCli, "init", "-o", file.string()}, dir).code, 0);

    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> inMessage;  // parts of the one stderr line
    };
    const Case cases[] = {
        {{"receive", "--in", upper, "--out", upper}, 0, {}},
        {{"receive", "--in", a.Name(), "--out", stem + "-"},
         1,
         {"'" + stem + "-' matches several MIDI Out devices: ", a.Name(), b.Name()}},
        {{"receive", "--in", "x" + stem, "--out", a.Name()},
         1,
         {"no MIDI In device matches 'x" + stem + "'; the In devices are: ", a.Name(), b.Name()}},
        {{"send", file.string(), "--out", stem}, 1, {"matches several MIDI Out devices"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kCli};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Result r = RunCommand(argv, dir);
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.inMessage.empty()) continue;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        for (const std::string& part : c.inMessage) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
}

TEST(Transport, NotesReachTheSynthAsTheirBytes) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    Transport t(synth.Name());
    ASSERT_TRUE(t.Open()) << t.error;
    t.midi->SendNoteOn(1, 60);
    t.midi->SendNoteOff(60);
    ASSERT_TRUE(synth.WaitForMessages(2));
    EXPECT_EQ(synth.Received(), (std::vector<std::string>{"90 3C 01", "80 3C 00"}));
}

TEST(Transport, SynthKeepsItsSoundWhenAPatchFailsItsChecksum) {
    TempDir dir;
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    Transport t(synth.Name());
    ASSERT_TRUE(t.Open()) << t.error;

    Bytes damaged = MessageBytes(RandomSound(1));
    damaged[259] ^= 0x20;
    ASSERT_TRUE(t.midi->SendSysEx(damaged.data(), damaged.size()).Ok());
    ASSERT_TRUE(WaitUntil([&] { return synth.Proc().Err().find("ignored") != std::string::npos; }));
    EXPECT_NE(synth.Proc().Err().find("ignored a SysEx message of 261 bytes: checksum failed"), std::string::npos);

    const Bytes dump = FromHex(kDumpHex);
    ASSERT_TRUE(t.midi->SendSysEx(dump.data(), dump.size()).Ok());
    Bytes buffer(261);
    ASSERT_EQ(t.midi->ReceiveSysEx(buffer.data(), buffer.size()), 261u);
    EXPECT_EQ(buffer, InitPatchMessage());
    EXPECT_TRUE(t.reports.empty());
}

// More sounds than a JACK period's MIDI buffer holds, back to back with no
// pacing at all: every one arrives, whole and in order.
TEST(Transport, ManySoundsArriveWholeAndInOrder) {
    TempDir dir;
    const OwnServer server(dir, UniqueName("-server"), true);
    ASSERT_TRUE(server.Up()) << server.jackd->Err();
    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    Transport t(synth.Name());
    ASSERT_TRUE(t.Open()) << t.error;

    std::vector<std::string> expected;
    const std::vector<Sound> sounds = RandomSounds(11, 500);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Bytes m = MessageBytes(sounds[i]);
        ASSERT_TRUE(t.midi->SendSysEx(m.data(), m.size()).Ok()) << i;
        expected.push_back(HexLine(m));
    }
    t.midi.reset();
    ASSERT_TRUE(synth.WaitForMessages(expected.size()));
    EXPECT_EQ(synth.Received(), expected);
}

// A SysEx message cut off in the middle (its sender, or the server, went
// away) must not spoil the next one: F0 starts a message anew.
TEST(Transport, ASysExCutOffDoesNotSpoilTheNext) {
    if (!JackWatch::ServerAnswers("pelorin-test probe")) GTEST_SKIP() << "our JACK input needs a JACK server";
    const std::string name = UniqueName();
    RtMidiOut sender(RtMidi::UNIX_JACK, name);
    sender.openVirtualPort(name);
    RtMidiPorts ports("pelorin-test");
    std::optional<MidiPortInfo> port;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<MidiPortInfo> inputs = ports.Inputs();
        if (const MidiPortInfo* found = FindPort(inputs, name)) port = *found;
        return port.has_value();
    }));
    std::string error;
    const std::unique_ptr<MidiInDevice> in = ports.OpenInput(*port, error);
    ASSERT_TRUE(in) << error;
    std::mutex mutex;
    std::vector<Bytes> received;
    in->SetHandler([&](const unsigned char* data, std::size_t length) {
        const std::lock_guard lock(mutex);
        received.emplace_back(data, data + length);
    });

    const Bytes cut = FromHex("F0 33 7F 09");
    const Bytes whole = FromHex(kDumpHex);
    // The connection may be made a period after the port opened (PipeWire):
    // the pair goes again until something arrives.
    bool arrived = false;
    for (int attempt = 0; attempt < 20 && !arrived; ++attempt) {
        sender.sendMessage(&cut);
        sender.sendMessage(&whole);
        arrived = WaitUntil(
            [&] {
                const std::lock_guard lock(mutex);
                return !received.empty();
            },
            std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(arrived);
    in->SetHandler({});
    for (const Bytes& message : received) EXPECT_EQ(message, whole);
}

// pelorin-cli send when the synth or the server goes away in the middle: it
// ends at once, says how many went out, and exits 1.
void SendCutOff(bool serverStops) {
    {
        TempDir dir;
        std::optional<OwnServer> server;
        if (serverStops) {
            server.emplace(dir, UniqueName("-server"), false);
            ASSERT_TRUE(server->Up()) << server->jackd->Err();
        }
        VSynth synth(dir, UniqueName());
        ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
        const auto file = dir / "many.syx";
        ASSERT_EQ(RunCommand({kCli, "randomize", "--seed", "5", "--count", "100", "-o", file.string()}, dir).code, 0);

        Process send({kCli, "send", file.string(), "--out", synth.Name(), "--gap", "0"}, dir / "send.out",
                     dir / "send.err");
        ASSERT_TRUE(synth.WaitForMessages(3));
        if (serverStops)
            server->jackd->Signal(SIGTERM);
        else
            synth.Proc().Signal(SIGKILL);
        const std::optional<int> code = send.Wait(std::chrono::seconds(10));
        ASSERT_TRUE(code.has_value()) << "the send did not end";
        EXPECT_EQ(*code, 1);
        const std::string err = send.Err();
        const std::string why = DescribeFault(serverStops ? MidiFault::ServerStopped : MidiFault::PortGone);
        ASSERT_EQ(Lines(err).size(), 1u) << err;
        EXPECT_EQ(err.rfind("pelorin-cli: sent ", 0), 0u) << err;
        EXPECT_NE(err.find(" of 100: " + why), std::string::npos) << err;
        const std::size_t sent = std::stoul(err.substr(std::string("pelorin-cli: sent ").size()));
        EXPECT_GE(sent, 3u);
        EXPECT_LT(sent, 100u);
        // What the synth logged is what went out, in order, and no more.
        const std::vector<std::string> all = Lines(RunCommand({kCli, "randomize", "--seed", "5", "--count", "100"}, dir).out);
        const std::vector<std::string> got = synth.Received();
        ASSERT_LE(got.size(), sent);
        EXPECT_EQ(got, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(got.size())));
    }
}

TEST(CliSend, EndsAndCountsWhenTheSynthGoes) { SendCutOff(false); }

// A JACK server of the test's own: not for other MIDI systems.
TEST(CliSend, EndsAndCountsWhenTheJackServerStops) { SendCutOff(true); }

TEST(VSynth, EndsCleanlyOnSigintAndSigterm) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        VSynth synth(dir, UniqueName(std::to_string(sig)));
        ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
        synth.Proc().Signal(sig);
        EXPECT_EQ(synth.Proc().Wait(), 0);
    }
}

// The synth unplugged: its ports vanish while ours stay open.
TEST(Vanished, SynthGoneGivesWarningsAndNoWait) {
    TempDir dir;
    auto synth = std::make_unique<VSynth>(dir, UniqueName());
    ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();
    Transport t(synth->Name());
    ASSERT_TRUE(t.Open()) << t.error;
    synth->Proc().Signal(SIGTERM);
    ASSERT_TRUE(synth->Proc().Wait().has_value());
    const std::string name = synth->Name();
    ASSERT_TRUE(WaitUntil([&] { return FindPort(RtMidiPorts("pelorin-test").Outputs(), name) == nullptr; }));

    const Bytes dump = FromHex(kDumpHex);
    EXPECT_EQ(t.midi->SendSysEx(dump.data(), dump.size()).fault, MidiFault::PortGone);
    EXPECT_EQ(t.reports, std::vector<std::string>{DescribeFault(MidiFault::PortGone)});
    Bytes buffer(261);
    EXPECT_EQ(t.midi->ReceiveSysEx(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(t.midi->InputState(), MidiFault::PortGone);
    EXPECT_EQ(t.pauses, 0);
    EXPECT_EQ(t.midi->SendNoteOn(1, 60).fault, MidiFault::PortGone);
    t.midi.reset();
}

// The synth's program restarted (or its interface replugged): a port of the
// same name comes back, and the next command reaches it without reopening.
TEST(Vanished, ASynthThatComesBackIsReachedAgain) {
    TempDir dir;
    const std::string name = UniqueName();
    auto synth = std::make_unique<VSynth>(dir, name);
    ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();
    Transport t(name);
    ASSERT_TRUE(t.Open()) << t.error;
    synth->Proc().Signal(SIGTERM);
    ASSERT_TRUE(synth->Proc().Wait().has_value());
    synth.reset();
    ASSERT_TRUE(WaitUntil([&] { return FindPort(RtMidiPorts("pelorin-test").Outputs(), name) == nullptr; }));
    const Bytes dump = FromHex(kDumpHex);
    EXPECT_EQ(t.midi->SendSysEx(dump.data(), dump.size()).fault, MidiFault::PortGone);

    TempDir again;
    VSynth back(again, name);
    ASSERT_TRUE(back.Ready()) << back.Proc().Err();
    ASSERT_TRUE(t.midi->SendSysEx(dump.data(), dump.size()).Ok());
    Bytes buffer(261);
    EXPECT_EQ(t.midi->ReceiveSysEx(buffer.data(), buffer.size()), 261u);
    EXPECT_EQ(buffer, InitPatchMessage());
    EXPECT_EQ(back.Received(), std::vector<std::string>{kDumpHex});
}

// A JACK server of this test's own, stopped under open ports.
TEST(Vanished, JackServerGoneGivesWarningsAndNoHang) {
    TempDir dir;
    const OwnServer server(dir, UniqueName("-server"), false);
    ASSERT_TRUE(server.Up()) << server.jackd->Err();
    Process& jackd = *server.jackd;

    VSynth synth(dir, UniqueName());
    ASSERT_TRUE(synth.Ready()) << synth.Proc().Err();
    Transport t(synth.Name());
    ASSERT_TRUE(t.Open()) << t.error;
    const Bytes dump = FromHex(kDumpHex);
    ASSERT_TRUE(t.midi->SendSysEx(dump.data(), dump.size()).Ok());
    Bytes buffer(261);
    ASSERT_EQ(t.midi->ReceiveSysEx(buffer.data(), buffer.size()), 261u);

    jackd.Signal(SIGTERM);
    ASSERT_TRUE(jackd.Wait().has_value());
    // Our side learns of it from libjack's thread; until then a receive waits.
    ASSERT_TRUE(WaitUntil([&] {
        t.pauses = 0;
        t.midi->ReceiveSysEx(buffer.data(), buffer.size());
        return t.pauses == 0;
    }));
    EXPECT_EQ(t.midi->InputState(), MidiFault::ServerStopped);
    // Many more sends than a period's buffer holds: none may block.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(t.midi->SendSysEx(buffer.data(), buffer.size()).fault, MidiFault::ServerStopped);
    for (int note = 1; note <= 50; ++note) EXPECT_EQ(t.midi->SendNoteOn(1, note).fault, MidiFault::ServerStopped);
    ASSERT_FALSE(t.reports.empty());
    EXPECT_EQ(t.reports[0], DescribeFault(MidiFault::ServerStopped));
    t.midi.reset();

    EXPECT_EQ(synth.Proc().Wait(), 1);
    EXPECT_NE(synth.Proc().Err().find("the JACK server has stopped"), std::string::npos);
}

// The JACK server stopped and started again under the window's transport:
// MidiTools and SynthExchange as the program makes them, with the port
// lister kept for the whole run as main() keeps it. While the server is away
// every command says so and nothing crashes, choosing the devices again
// included; once it is back, the next command reaches the synth, by itself or
// through devices chosen anew.
TEST(JackRestart, TheWindowsTransportReconnectsByName) {
    TempDir dir;
    const std::unique_ptr<RestartableServer> server = OwnRestartableServer(dir, UniqueName("-server"));
    ASSERT_TRUE(ServerAnswers()) << server->Err();
    const std::string name = UniqueName();
    auto synth = std::make_unique<VSynth>(dir, name);
    ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();

    RtMidiPorts ports("pelorin-test");
    // What the device dialog does on OK: list, then open both.
    using Devices = std::pair<std::unique_ptr<MidiOutDevice>, std::unique_ptr<MidiInDevice>>;
    const auto choose = [&](std::string& error) -> Devices {
        const std::vector<MidiPortInfo> outputs = ports.Outputs();
        const std::vector<MidiPortInfo> inputs = ports.Inputs();
        const MidiPortInfo* out = FindPort(outputs, name);
        const MidiPortInfo* in = FindPort(inputs, name);
        if (out == nullptr || in == nullptr) {
            error = "the synth's ports are not listed";
            return {};
        }
        return {ports.OpenOutput(*out, error), ports.OpenInput(*in, error)};
    };
    std::string error;
    auto [out, in] = choose(error);
    ASSERT_TRUE(out && in) << error;
    // The ports as they were remembered: what the dialog preselects later.
    const MidiPortInfo rememberedOut = *FindPort(ports.Outputs(), name);
    const MidiPortInfo rememberedIn = *FindPort(ports.Inputs(), name);
    std::vector<std::string> reports;
    MidiTools midi(std::move(out), std::move(in), [&](const std::string& text) { reports.push_back(text); });
    SynthExchange exchange(midi);

    Generator generator = Generator::Started(3);
    Sound sound;
    // A new sound each time, so that what arrives shows which send it was.
    const auto sendOne = [&] {
        sound = Randomize(sound, {{}, {}, "24/05/17"}, generator);
        const Bytes message = MessageBytes(sound);
        return std::make_pair(exchange.SendSound(message), HexLine(message));
    };
    {
        const auto [sent, hex] = sendOne();
        ASSERT_TRUE(sent.Ok()) << DescribeFault(sent.fault, sent.detail);
        ASSERT_TRUE(synth->WaitForMessages(1));
        EXPECT_EQ(synth->Received().back(), hex);
    }

    struct Round {
        const char* name;
        bool replaceWhileAway;  // devices opened before the stop go in while the server is away
        bool chooseAfter;       // devices are chosen again once it is back
    };
    const Round rounds[] = {
        {"devices chosen again once the server is back", false, true},
        {"devices put in while it is away; the next send reconnects by itself", true, false},
    };
    std::vector<std::unique_ptr<TempDir>> again;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        Devices fresh;
        if (round.replaceWhileAway) {
            fresh = choose(error);
            ASSERT_TRUE(fresh.first && fresh.second) << error;
        }
        ASSERT_TRUE(server->Stop());
        // pelorin-vsynth ends with its server.
        ASSERT_TRUE(synth->Proc().Wait().has_value());
        synth.reset();
        ASSERT_TRUE(WaitUntil([&] { return midi.InputState() == MidiFault::ServerStopped; }));

        reports.clear();
        const auto [down, ignored] = sendOne();
        EXPECT_EQ(down.outcome, Outcome::NotSent);
        EXPECT_EQ(down.fault, MidiFault::ServerStopped);
        EXPECT_EQ(reports, std::vector<std::string>{DescribeFault(MidiFault::ServerStopped)});
        const ReceivedSound nothing = exchange.RequestSound();
        EXPECT_EQ(nothing.result.fault, MidiFault::ServerStopped);

        // Choosing while the server is away: no JACK ports to list, and the
        // remembered ones do not open; the ports in use stay.
        EXPECT_FALSE(ports.Systems().jack);
        EXPECT_EQ(FindPort(ports.Outputs(), name), nullptr);
        std::string why;
        EXPECT_EQ(ports.OpenOutput(rememberedOut, why), nullptr);
        EXPECT_EQ(why, DescribeFault(MidiFault::ServerStopped));
        EXPECT_EQ(ports.OpenInput(rememberedIn, why), nullptr);
        if (round.replaceWhileAway) {
            midi.ReplaceDevices(std::move(fresh.first), std::move(fresh.second));
            reports.clear();
            EXPECT_EQ(sendOne().first.fault, MidiFault::ServerStopped);
            EXPECT_EQ(reports, std::vector<std::string>{DescribeFault(MidiFault::ServerStopped)});
        }

        ASSERT_TRUE(server->Start()) << server->Err();
        // A folder of its own: the old synth's files say "ready" already.
        again.emplace_back(std::make_unique<TempDir>());
        synth = std::make_unique<VSynth>(*again.back(), name);
        ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();
        if (round.chooseAfter) {
            auto [o, i] = choose(error);
            ASSERT_TRUE(o && i) << error;
            midi.ReplaceDevices(std::move(o), std::move(i));
        }
        reports.clear();
        const auto [sent, hex] = sendOne();
        ASSERT_TRUE(sent.Ok()) << DescribeFault(sent.fault, sent.detail);
        ASSERT_TRUE(synth->WaitForMessages(1));
        EXPECT_EQ(synth->Received(), std::vector<std::string>{hex});
        // And the answer finds our input connected again.
        const ReceivedSound back = exchange.RequestSound();
        ASSERT_TRUE(back.result.Ok()) << DescribeFault(back.result.fault);
        EXPECT_EQ(HexLine(back.message), hex);
        EXPECT_TRUE(reports.empty());
    }
}

// pelorin-cli across a restart of the JACK server: while it is away every
// command says so and fails; once it is back a send reaches the synth.
TEST(JackRestart, TheCliSaysTheServerIsGoneAndSendsOnceItIsBack) {
    TempDir dir;
    const std::unique_ptr<RestartableServer> server = OwnRestartableServer(dir, UniqueName("-server"));
    ASSERT_TRUE(ServerAnswers()) << server->Err();
    const std::string name = UniqueName();
    auto synth = std::make_unique<VSynth>(dir, name);
    ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();
    const auto file = dir / "one.syx";
    ASSERT_EQ(RunCommand({kCli, "randomize", "--seed", "9", "-o", file.string()}, dir).code, 0);
    const std::vector<std::string> sound = Lines(RunCommand({kCli, "randomize", "--seed", "9"}, dir).out);
    ASSERT_EQ(sound.size(), 1u);
    const Result before = RunCommand({kCli, "send", file.string(), "--out", name}, dir);
    ASSERT_EQ(before.code, 0) << before.err;
    ASSERT_TRUE(synth->WaitForMessages(1));

    ASSERT_TRUE(server->Stop());
    ASSERT_TRUE(synth->Proc().Wait().has_value());
    synth.reset();
    const std::vector<std::vector<std::string>> commands = {
        {"send", file.string(), "--out", name},
        {"receive", "--in", name, "--out", name},
        {"play", "--out", name},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> argv{kCli};
        argv.insert(argv.end(), command.begin(), command.end());
        const Result r = RunCommand(argv, dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(DescribeFault(MidiFault::ServerStopped)), std::string::npos) << r.err;
    }

    ASSERT_TRUE(server->Start()) << server->Err();
    TempDir again;
    VSynth back(again, name);
    ASSERT_TRUE(back.Ready()) << back.Proc().Err();
    const Result after = RunCommand({kCli, "send", file.string(), "--out", name}, dir);
    EXPECT_EQ(after.code, 0) << after.err;
    ASSERT_TRUE(back.WaitForMessages(1));
    EXPECT_EQ(back.Received(), sound);
}

}  // namespace
