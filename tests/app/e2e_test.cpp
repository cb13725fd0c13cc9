// The program's own objects against pelorin-vsynth over a running JACK
// server: ports listed and opened by RtMidiPorts through the device dialog, a
// real MidiTools, and the main window driven by clicks and keys.
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "PelorinCore.h"
#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "Morph.h"
#include "MorphWindow.h"
#include "EvolveSession.h"
#include "EvolveWindow.h"
#include "LibraryService.h"
#include "LibrarySounds.h"
#include "ListStepper.h"
#include "ListsWindow.h"
#include "MapWindow.h"
#include "ModalDriver.h"
#include "PanicSequence.h"
#include "NL3Patch.h"
#include "NameEdit.h"
#include "PatchMessage.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundSession.h"
#include "RowSlider.h"
#include "RtMidiPorts.h"

namespace {

using namespace std::chrono_literals;

constexpr int kChecksumRow = NL3Patch::kParamCount - 1;
const Bytes kRequest(kDumpRequest.begin(), kDumpRequest.end());

// The server is the one the test fixture started; neither RtMidi here nor the
// synth may start one of their own.
const bool kNoJackAutostart = qputenv("JACK_NO_START_SERVER", "1");

// pelorin-vsynth under a port name of this test's own, so that test runs in
// parallel do not answer each other; its log is read back as messages.
class VirtualSynth {
public:
    VirtualSynth(const QString& name, const QStringList& faults) : m_name(name) {
        m_log = m_dir.filePath("vsynth.log");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // A synth left behind by a crashed run would hold its JACK client.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(QStringLiteral(PELORIN_VSYNTH), QStringList{"--name", name, "--log", m_log} + faults);
    }

    ~VirtualSynth() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(1000);
    }

    // Waits for the line that says the ports are open.
    bool WaitReady() {
        QByteArray said;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            m_process.waitForReadyRead(100);
            said += m_process.readAllStandardError();
            if (said.contains("ready")) return true;
            if (m_process.state() == QProcess::NotRunning) break;
        }
        ADD_FAILURE() << "pelorin-vsynth did not get ready: " << said.toStdString();
        return false;
    }

    const QString& Name() const { return m_name; }

    // From now on, Received() leaves out what has come so far.
    void Forget() { m_skip = ReceivedAll().size(); }

    // Every message the synth has received since the last Forget(), in order.
    std::vector<Bytes> Received() const {
        std::vector<Bytes> all = ReceivedAll();
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(m_skip, all.size())));
        return all;
    }

    // Waits until the synth has logged `count` messages.
    std::vector<Bytes> WaitFor(std::size_t count, int ms = 3000) const {
        for (int waited = 0; waited < ms && Received().size() < count; waited += 10) QTest::qWait(10);
        return Received();
    }

private:
    std::vector<Bytes> ReceivedAll() const {
        std::vector<Bytes> messages;
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) return messages;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) continue;
            Bytes bytes;
            for (qsizetype i = 1; i < fields.size(); ++i) bytes.push_back(static_cast<unsigned char>(fields[i].toUInt(nullptr, 16)));
            messages.push_back(std::move(bytes));
        }
        return messages;
    }

    QString m_name;
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    std::size_t m_skip = 0;
};

class EndToEnd : public ::testing::Test {
protected:
    // `library`: the library file to keep sounds in; none without.
    void Start(const QStringList& faults = {}, const std::string& library = {}) {
        static int count = 0;
        const QString name = QStringLiteral("Pelorin Test %1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
        synth = std::make_unique<VirtualSynth>(name, faults);
        ASSERT_TRUE(synth->WaitReady());

        // The user picks the synth's entries in both lists and clicks OK.
        MidiDeviceDlg devices(ports);
        devices.show();
        ASSERT_TRUE(SelectEntry(devices.findChild<QComboBox*>("inputCombo"), name));
        ASSERT_TRUE(SelectEntry(devices.findChild<QComboBox*>("outputCombo"), name));
        QTest::mouseClick(devices.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        ASSERT_EQ(devices.result(), QDialog::Accepted);
        midi = std::make_unique<MidiTools>(devices.TakeOutput(), devices.TakeInput(),
                                           [this](const std::string& text) { warnings.push_back(text); });
        ASSERT_TRUE(midi->IsOpen());

        // JACK makes a new connection live a process cycle or more after the
        // port opens; what is sent before that is lost. A user never clicks
        // that fast, a test does: wait until a Note Off gets through.
        for (int i = 0; i < 50 && synth->Received().empty(); ++i) {
            midi->SendNoteOff(0);
            synth->WaitFor(1, 100);
        }
        ASSERT_FALSE(synth->Received().empty()) << "no connection to the synth";
        synth->Forget();

        core = std::make_unique<PelorinCore>(static_cast<std::uint32_t>(std::time(nullptr)), *midi, settings, 1700000000u);
        session = &core->Session();
        if (!library.empty()) core->OpenLibrary(library);
        window = std::make_unique<PelorinDlg>(*core);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        window.reset();
        session = nullptr;
        core.reset();
        midi.reset();
        synth.reset();
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }

    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(window->GetDlgItem(id)), Qt::LeftButton); }
    NameEdit* NameBox() { return qobject_cast<NameEdit*>(window->GetDlgItem(PelorinDlg::IDC_NAME)); }
    RowSlider* Slider(int row) { return window->Sliders()[static_cast<std::size_t>(row)]; }

    // What the window shows, as the synth should have it. A value, not a
    // patch: a new patch would reseed the generator, and the next draw would
    // repeat the last.
    Bytes Shown() {
        Sound shown;
        for (int row = 0; row < kChecksumRow; ++row) shown.SetValue(row, Slider(row)->value());
        shown.SetName(NameBox()->text().toStdString());
        const Sound::Message message = shown.ToMessage();
        return Bytes(message.begin(), message.end());
    }
    std::vector<int> Sliders() {
        std::vector<int> values;
        for (int row = 0; row < kChecksumRow; ++row) values.push_back(Slider(row)->value());
        return values;
    }

    RtMidiPorts ports{"Pelorin Test"};
    std::unique_ptr<VirtualSynth> synth;
    std::unique_ptr<MidiTools> midi;
    SessionSettings settings;
    std::unique_ptr<PelorinCore> core;
    SoundSession* session = nullptr;
    std::unique_ptr<PelorinDlg> window;
    std::vector<std::string> warnings;
};

TEST_F(EndToEnd, ReceiveShowsTheSynthSound) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(PelorinDlg::IDC_RANDOMIZE);
    Click(PelorinDlg::IDC_RECEIVE);

    // The synth starts with "Init Patch".
    NL3Patch init;
    EXPECT_EQ(synth->WaitFor(1), std::vector<Bytes>{kRequest});
    EXPECT_EQ(NameBox()->text().toStdString(), init.GetName());
    for (int row = 0; row < kChecksumRow; ++row) ASSERT_EQ(Slider(row)->value(), *init.GetParam(row)->value) << row;
    EXPECT_EQ(window->StatusText(), "Waiting for \"Dump One\"...");
}

TEST_F(EndToEnd, RandomizeAndSendReachesTheSynth) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    const Bytes sent = Shown();
    EXPECT_EQ(synth->WaitFor(1), std::vector<Bytes>{sent});
    EXPECT_EQ(window->StatusText(), "Sent");

    // The synth has it: after a local Randomize, Receive brings it back.
    const std::vector<int> randomized = Sliders();
    const QString name = NameBox()->text();
    Click(PelorinDlg::IDC_RANDOMIZE);
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(Sliders(), randomized);
    EXPECT_EQ(NameBox()->text(), name);
}

TEST_F(EndToEnd, VerifyAfterSendAsksTheSynthWhatItHolds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    window->VerifyAfterSend()->setChecked(true);
    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    EXPECT_EQ(synth->WaitFor(2), (std::vector<Bytes>{Shown(), kRequest}));
    EXPECT_EQ(window->StatusText(), "Sent and verified");
    window->VerifyAfterSend()->setChecked(false);
}

// The history: three sounds made and sent, Back twice, Send: the synth holds
// the first again.
TEST_F(EndToEnd, BackTwiceThenSendGivesTheSynthTheFirstSoundAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<Bytes> sounds;
    for (int i = 0; i < 3; ++i) {
        Click(PelorinDlg::IDC_RANDOMIZE_SEND);
        sounds.push_back(Shown());
    }
    ASSERT_EQ(synth->WaitFor(3), sounds);
    window->OnBack();
    window->OnBack();
    EXPECT_EQ(Shown(), sounds[0]);
    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(synth->WaitFor(4).back(), sounds[0]);
    // The synth has it: a Receive brings it back.
    Click(PelorinDlg::IDC_RANDOMIZE);
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(Shown(), sounds[0]);
}

TEST_F(EndToEnd, VaryAndSendGivesTheSynthTheVariedSoundWithLockedRowsKept) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(PelorinDlg::IDC_RANDOMIZE);
    const int locked = 11;
    const int kept = Slider(locked)->value();
    session->ToggleLock(locked);
    window->findChild<QPushButton*>("varySendButton")->click();
    const Bytes varied = Shown();
    EXPECT_EQ(synth->WaitFor(1), std::vector<Bytes>{varied});
    EXPECT_EQ(Slider(locked)->value(), kept);
    // Drawn as "VAR", it goes out, and is shown, as "RND": the synth's name.
    EXPECT_EQ(NameBox()->text().right(3), "RND");
    session->SetLocks({});
}

TEST_F(EndToEnd, AMovedSliderGoesOutOnSend) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int row = 20;
    RowSlider* slider = Slider(row);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(slider, Qt::Key_End);
    ASSERT_EQ(slider->value(), slider->maximum());
    QTest::keyClick(slider, Qt::Key_Left);
    const int moved = slider->maximum() - 1;
    EXPECT_EQ(window->ValueLabel(slider)->text(), QString::number(moved));

    NameBox()->setFocus();
    QTest::keyClicks(NameBox(), "Moved");
    Click(PelorinDlg::IDC_SEND);
    const auto received = synth->WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    NL3Patch got;
    ASSERT_TRUE(got.Decode(received[0].data(), received[0].size(), true));
    EXPECT_EQ(*got.GetParam(row)->value, moved);
    EXPECT_EQ(got.GetName(), "Moved        RND");
    EXPECT_EQ(received[0], Shown());
}

// A drag across the Morph slider, faster than the cable: the synth gets
// some of the positions, in order, and always the one the drag ended on.
TEST_F(EndToEnd, MorphDragEndsWithTheFinalPositionOnTheSynth) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(PelorinDlg::IDC_RANDOMIZE);
    const Sound b = session->Shown();
    Click(PelorinDlg::IDC_RANDOMIZE);
    const Sound a = session->Shown();
    window->ShowMorph();
    QSlider* slider = window->MorphWin()->Slider();
    std::vector<Bytes> positions(101);
    for (int t = 0; t <= 100; ++t) positions[static_cast<std::size_t>(t)] = MessageBytes(SoundToSend(*Morph(a, b, t), NameOnSend::Rnd));

    // A mouse drag: one position every few milliseconds, then the release.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    for (int t = 1; t <= 73; ++t) {
        slider->setValue(t);
        QTest::qWait(4);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    slider->setValue(73);

    std::vector<Bytes> received;
    for (int waited = 0; waited < 5000; waited += 20) {
        received = synth->Received();
        if (!received.empty() && received.back() == positions[73]) break;
        QTest::qWait(20);
    }
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), positions[73]) << "the final position did not reach the synth";
    // Every message is a position of this morph, each later than the one before.
    int last = -1;
    for (const Bytes& message : received) {
        const auto at = std::find(positions.begin(), positions.end(), message);
        ASSERT_NE(at, positions.end()) << "the synth got something other than the morph";
        const int t = static_cast<int>(at - positions.begin());
        EXPECT_GT(t, last) << "a position went out of order, or twice";
        last = t;
    }
}

// Whatever put it there, the sound the synth holds is in the library byte
// for byte, and once: the window's sends, Compare, Evolve's auditions, a
// morph dragged and one walked by keys, the map's double click, a Receive.
TEST_F(EndToEnd, WhatTheSynthHoldsIsKeptAsItWentAndOnce) {
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(Start({}, folder.filePath("library.sqlite").toStdString()));
    LibraryService& library = core->Library();
    ASSERT_TRUE(library.IsWritable()) << library.Problem();

    // The last sound the synth got, once nothing more is on the way (a
    // morph's paced sends come a cable's sound apart: about 100 ms).
    const auto held = [&] {
        std::vector<Bytes> got = synth->Received();
        for (int waited = 0; waited < 3000; waited += 300) {
            QTest::qWait(300);
            const std::vector<Bytes> now = synth->Received();
            if (now.size() == got.size()) break;
            got = now;
        }
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->size() == NL3Patch::kMessageLength) return *it;
        return Bytes{};
    };
    const auto timesKept = [&](const Bytes& message) {
        int n = 0;
        const std::vector<SoundRow> rows = library.List({}, nullptr, 100000).value();
        for (const SoundRow& row : rows)
            if (library.Get(row.id)->message == message) ++n;
        return n;
    };
    const auto expectKeptOnce = [&](const char* after) {
        // A morph is kept once the hand rests: a second after the last key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->OnSynth().sound && session->OnSynth().id != 0; }, 5000))
            << after << ": the session kept nothing it sent";
        const Bytes sound = held();
        ASSERT_FALSE(sound.empty()) << after << ": the synth holds no sound";
        EXPECT_EQ(sound, MessageBytes(*session->OnSynth().sound)) << after << ": the session and the synth disagree";
        EXPECT_TRUE(QTest::qWaitFor([&] { return timesKept(sound) == 1; }, 5000))
            << after << ": kept " << timesKept(sound) << " times";
    };

    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    expectKeptOnce("Randomize & Send");
    window->OnVarySend();
    expectKeptOnce("Vary & Send");
    window->OnCompare();
    expectKeptOnce("Compare");
    window->OnCompare();
    expectKeptOnce("Compare again");

    window->ShowEvolve();
    EvolveWindow* evolve = window->EvolveWin();
    ASSERT_NE(evolve, nullptr);
    evolve->StartRandom();
    for (const std::size_t tile : {0u, 4u, 7u}) {
        evolve->Audition(tile);
        expectKeptOnce("an Evolve audition");
    }

    window->ShowMorph();
    QSlider* slider = window->MorphWin()->Slider();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    for (int t = 1; t <= 40; ++t) {
        slider->setValue(t);
        QTest::qWait(4);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    expectKeptOnce("a Morph drag");
    slider->setFocus();
    for (int i = 0; i < 6; ++i) QTest::keyClick(slider, Qt::Key_Right);
    expectKeptOnce("a Morph key run");

    window->ShowMap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Sounds().IsReady(); }, 10000));
    MapCanvas& canvas = *window->MapWin()->Canvas();
    const std::vector<SoundRow> rows = library.List({}, nullptr, 100000).value();
    const SoundId first = rows.back().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.PixelOf(first).has_value(); }, 5000));
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, *canvas.PixelOf(first));
    expectKeptOnce("the map's double click");

    const int before = static_cast<int>(library.Count({}).value());
    Click(PelorinDlg::IDC_RECEIVE);
    expectKeptOnce("Receive");
    EXPECT_EQ(library.Count({}).value(), before) << "the sound received was kept already";
}

// Next and Previous in List over the cable: after each step the synth holds
// the list's sound as it went, the note follows it, and a second pass
// through the list keeps nothing new in the library.
TEST_F(EndToEnd, SteppingThroughAListGivesTheSynthEachSoundAsSentAndKeepsNothingTwice) {
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(Start({}, folder.filePath("library.sqlite").toStdString()));
    LibraryService& library = core->Library();
    ASSERT_TRUE(library.IsWritable()) << library.Problem();
    std::vector<SoundId> ids;
    for (int i = 0; i < 4; ++i) {
        Click(PelorinDlg::IDC_RANDOMIZE);
        ids.push_back(session->KeptId());
    }
    ASSERT_TRUE(library.AddToList("Gig", ids));
    ASSERT_TRUE(synth->Received().empty()) << "nothing sent before the first step";

    const auto asSent = [&](SoundId id) {
        const Bytes stored = library.Get(id)->message;
        return MessageBytes(session->AsSent(*Sound::FromMessage(stored.data(), stored.size())));
    };
    // One step by its keys: the sound, then the test note's on and off.
    // A JACK server without real-time priority drops the odd event when the
    // machine is busy (the test command builds beside these tests): what
    // must arrive is the sound, first; the note is checked when it came.
    const auto step = [&](bool next, std::size_t place) {
        synth->Forget();
        QTest::keyClick(window.get(), next ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::AltModifier);
        // Before the wait: the status goes back to "Ready" after a while.
        EXPECT_EQ(window->StatusText().toStdString(), "List Gig: " + std::to_string(place) + " of 4");
        const std::vector<Bytes> got = synth->WaitFor(3);
        ASSERT_FALSE(got.empty()) << "step to " << place;
        const Bytes expected = asSent(ids[place - 1]);
        EXPECT_EQ(got[0], expected) << "step to " << place;
        EXPECT_LE(got.size(), 3u) << "step to " << place;
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_TRUE(got[i].size() == 3 && (got[i][0] & 0xE0) == 0x80) << "only the note follows the sound";
        ASSERT_TRUE(session->OnSynth().sound);
        EXPECT_EQ(MessageBytes(*session->OnSynth().sound), expected);
    };

    ASSERT_TRUE(core->Stepper().Choose("Gig"));
    for (std::size_t place = 1; place <= 4; ++place) step(true, place);
    step(false, 3);
    const std::int64_t count = library.Count({}).value();

    ASSERT_TRUE(core->Stepper().Choose("Gig"));
    for (std::size_t place = 1; place <= 4; ++place) step(true, place);
    EXPECT_EQ(library.Count({}).value(), count) << "the second pass keeps nothing new";
}

// Send List in the Lists window: the list's sounds reach the synth in its
// order, paced, and the session knows the last one is what the synth holds.
TEST_F(EndToEnd, SendListPutsTheListOnTheSynthInItsOrder) {
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(Start({}, folder.filePath("library.sqlite").toStdString()));
    LibraryService& library = core->Library();
    std::vector<SoundId> ids;
    for (int i = 0; i < 4; ++i) {
        Click(PelorinDlg::IDC_RANDOMIZE);
        ids.push_back(session->KeptId());
    }
    std::reverse(ids.begin(), ids.end());
    ASSERT_TRUE(library.AddToList("Gig", ids));
    window->ShowLists();
    ListsWindow* lists = window->ListsWin();
    ASSERT_NE(lists, nullptr);
    ASSERT_TRUE(lists->ChooseList(QStringLiteral("Gig")));
    synth->Forget();
    lists->SendOrStop();
    EXPECT_EQ(lists->SendButton()->text(), QStringLiteral("S&top")) << "the window lives while the list goes out";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core->ListSender().Running(); }, 10000));

    std::vector<Bytes> expected;
    for (const SoundId id : ids) {
        const Bytes stored = library.Get(id)->message;
        expected.push_back(MessageBytes(session->AsSent(*Sound::FromMessage(stored.data(), stored.size()))));
    }
    EXPECT_EQ(synth->WaitFor(4), expected);
    ASSERT_TRUE(session->OnSynth().sound);
    EXPECT_EQ(MessageBytes(*session->OnSynth().sound), expected.back());
    EXPECT_EQ(lists->MessageText(), QStringLiteral("Sent 4 sounds of the list Gig"));
}

TEST_F(EndToEnd, PanicLeavesTheSynthWithItsOwnSound) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    const Bytes sound = Shown();
    ASSERT_EQ(synth->WaitFor(1).size(), 1u);
    const std::vector<int> shown = Sliders();

    Click(PelorinDlg::IDC_PANIC);
    const auto received = synth->WaitFor(1 + 1 + 1 + 50 + 50 + 1);
    ASSERT_EQ(received.size(), 104u);
    EXPECT_EQ(std::vector<Bytes>(received.begin() + 1, received.end()), PanicSequence(sound));
    EXPECT_EQ(Sliders(), shown);

    Click(PelorinDlg::IDC_RANDOMIZE);
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(Sliders(), shown);
}

// The synth goes away right after it answered: the quiet copy cannot go out,
// so nothing may be played through the synth's own, loud sound.
TEST_F(EndToEnd, PanicWhoseQuietCopyCannotGoOutPlaysNoNote) {
    ASSERT_NO_FATAL_FAILURE(Start({"--leave"}));
    Click(PelorinDlg::IDC_PANIC);
    EXPECT_EQ(synth->Received(), std::vector<Bytes>{kRequest});
    EXPECT_EQ(window->StatusText().toStdString(),
              "Quiet copy not sent (" + DescribeFault(MidiFault::PortGone) + "); only Note Offs sent");
    EXPECT_EQ(warnings, std::vector<std::string>{DescribeFault(MidiFault::PortGone)});
    warnings.clear();
}

// The synth answering badly: nothing in the window changes, and it says why.
struct Fault {
    const char* name;
    const char* option;
    const char* status;
};

class EndToEndFault : public EndToEnd, public ::testing::WithParamInterface<Fault> {};

TEST_P(EndToEndFault, ReceiveKeepsTheWindowAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Start({GetParam().option}));
    Click(PelorinDlg::IDC_RANDOMIZE);
    const std::vector<int> shown = Sliders();
    const QString name = NameBox()->text();
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(Sliders(), shown);
    EXPECT_EQ(NameBox()->text(), name);
    EXPECT_TRUE(window->StatusText().startsWith(GetParam().status)) << window->StatusText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Synth, EndToEndFault,
                         ::testing::Values(Fault{"Short", "--short", "The received message is not a sound (wrong length"},
                                           Fault{"BadChecksum", "--bad-checksum",
                                                 "The received sound is damaged (checksum failed"},
                                           Fault{"NoAnswer", "--no-answer", "No answer from the synthesizer within 3 s"}),
                         [](const ::testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

}  // namespace
