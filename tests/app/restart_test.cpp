// The main window across a restart of the JACK server, put together as
// main() puts it: one port lister for the window's whole life, devices opened
// through the device dialog, MIDI faults said through the window. A server of
// the test's own is stopped under it: every command says the server is gone
// at once, Choose Devices… lists no synth and keeps the ports in use; once the
// server is back, the synth is reached through devices chosen anew, and by
// the ports in use by themselves.
#include <gtest/gtest.h>

#include <cctype>

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PelorinCore.h"
#include "DeviceChoice.h"
#include "JackServers.h"
#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "ModalDriver.h"
#include "PelorinDlg.h"
#include "RtMidiPorts.h"
#include "SessionSettings.h"
#include "SoundSession.h"
#include "SysExText.h"

namespace {

using namespace std::chrono_literals;

void Click(PelorinDlg& window, int id) {
    QTest::mouseClick(qobject_cast<QAbstractButton*>(window.GetDlgItem(id)), Qt::LeftButton);
}

std::string Hex(const Sound& sound) { return HexLine(sound.ToMessage()); }

bool Lists(QWidget* dialog, const char* combo, const QString& name) {
    const auto* box = dialog->findChild<QComboBox*>(combo);
    return box != nullptr && box->findText(name, Qt::MatchContains) >= 0;
}

// In the device dialog: the synth in both lists and OK, or Quit (Cancel while
// the window runs) when it is not listed: a dialog left open would hold the
// test. What the dialog would show in a box is kept in `boxes` instead.
bool ChooseSynth(QWidget* modal, const QString& name, std::vector<std::string>& boxes) {
    auto* dialog = qobject_cast<MidiDeviceDlg*>(modal);
    if (dialog == nullptr) {
        modal->close();
        return false;
    }
    dialog->SetMessageReporter([&boxes](QWidget*, const MidiDeviceDlg::Message& message) {
        boxes.push_back(message.text.toStdString() + " " + message.detail.toStdString());
    });
    const bool both = SelectEntry(dialog->findChild<QComboBox*>("inputCombo"), name) &&
                      SelectEntry(dialog->findChild<QComboBox*>("outputCombo"), name);
    QTest::mouseClick(dialog->findChild<QPushButton*>(both ? "okButton" : "quitButton"), Qt::LeftButton);
    return both;
}

TEST(JackRestart, TheWindowSaysTheServerIsGoneAndReconnects) {
    TempDir dir;
    const std::unique_ptr<RestartableServer> server = OwnRestartableServer(dir, UniqueName("-server"), true);
    ASSERT_TRUE(ServerAnswers()) << server->Err();
    const std::string name = UniqueName();
    const QString entry = QString::fromStdString(name);
    auto synth = std::make_unique<VSynth>(dir, name);
    ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();

    // As main() and the start-up do: one lister, the devices from the dialog.
    RtMidiPorts ports("pelorin-test");
    std::unique_ptr<MidiOutDevice> out;
    std::unique_ptr<MidiInDevice> in;
    DeviceChoice::Ports chosen;
    std::vector<std::string> dialogBoxes;
    {
        MidiDeviceDlg devices(ports);
        devices.show();
        ASSERT_TRUE(ChooseSynth(&devices, entry, dialogBoxes));
        ASSERT_EQ(devices.result(), QDialog::Accepted);
        out = devices.TakeOutput();
        in = devices.TakeInput();
        chosen = {devices.ChosenInput(), devices.ChosenOutput()};
    }
    ASSERT_TRUE(out && in) << (dialogBoxes.empty() ? std::string() : dialogBoxes.front());

    // A MIDI fault is said through the window, as the program says it; the
    // box it would then show is kept here.
    QPointer<PelorinDlg> shown;
    std::vector<std::string> boxes;
    std::chrono::milliseconds paused{0};
    MidiTools midi(
        std::move(out), std::move(in),
        [&](const std::string& text) {
            if (shown) shown->Warn(QString::fromStdString(text));
        },
        [&](std::chrono::milliseconds duration) {
            paused += duration;
            std::this_thread::sleep_for(duration);
        });
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(std::time(nullptr)), midi, settings, 1700000000u);
    SoundSession& session = core.Session();
    PelorinDlg window(core);
    window.SetWarner([&](const QString& text) { boxes.push_back(text.toStdString()); });
    window.SetDevices(&ports, chosen);
    shown = &window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A new sound each time, so that what arrives shows which send it was;
    // then the synth's answer to Receive replaces a sound drawn after it.
    const auto sendAndReceiveBack = [&](const VSynth& to) {
        const std::size_t before = to.Received().size();
        Click(window, PelorinDlg::IDC_RANDOMIZE);
        Click(window, PelorinDlg::IDC_SEND);
        EXPECT_EQ(window.StatusText(), "Sent");
        const std::string sent = Hex(session.Shown());
        ASSERT_TRUE(to.WaitForMessages(before + 1));
        EXPECT_EQ(to.Received().back(), sent);
        Click(window, PelorinDlg::IDC_RANDOMIZE);
        ASSERT_NE(Hex(session.Shown()), sent);
        Click(window, PelorinDlg::IDC_RECEIVE);
        EXPECT_EQ(Hex(session.Shown()), sent) << window.StatusText().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(sendAndReceiveBack(*synth));

    const std::string why = DescribeFault(MidiFault::ServerStopped);
    const QString gone = QString::fromStdString("Not sent: " + why);
    struct Round {
        const char* name;
        bool chooseAfter;  // the devices are chosen again once the server is back
    };
    const Round rounds[] = {
        {"devices chosen again once the server is back", true},
        {"the ports in use reconnect by themselves", false},
    };
    std::vector<std::unique_ptr<TempDir>> again;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        ASSERT_TRUE(server->Stop());
        // pelorin-vsynth ends with its server.
        ASSERT_TRUE(synth->Proc().Wait().has_value());
        synth.reset();
        ASSERT_TRUE(WaitUntil([&] { return midi.InputState() == MidiFault::ServerStopped; }));

        // Send and Receive say so at once: no answer is waited for.
        boxes.clear();
        paused = 0ms;
        Click(window, PelorinDlg::IDC_SEND);
        EXPECT_EQ(window.StatusText(), gone);
        Click(window, PelorinDlg::IDC_RECEIVE);
        EXPECT_EQ(window.StatusText(), gone);
        EXPECT_LT(paused, MidiTools::kReceivePoll);
        // A box says it as a sentence.
        std::string sentence = why;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        EXPECT_EQ(boxes, std::vector<std::string>(2, sentence));

        // Choose Devices… while it is away: the synth is not listed, and
        // Cancel keeps the ports in use.
        bool inputListed = true;
        bool outputListed = true;
        ModalDriver leave({[&](QWidget* modal) {
            inputListed = Lists(modal, "inputCombo", entry);
            outputListed = Lists(modal, "outputCombo", entry);
            QTest::mouseClick(modal->findChild<QPushButton*>("quitButton"), Qt::LeftButton);
        }});
        window.OnChooseDevices();
        EXPECT_EQ(leave.Pending(), 0u);
        EXPECT_FALSE(inputListed);
        EXPECT_FALSE(outputListed);
        EXPECT_EQ(window.StatusText(), gone);
        EXPECT_TRUE(midi.IsOpen());

        ASSERT_TRUE(server->Start()) << server->Err();
        // A folder of its own: the old synth's files say "ready" already.
        again.emplace_back(std::make_unique<TempDir>());
        synth = std::make_unique<VSynth>(*again.back(), name);
        ASSERT_TRUE(synth->Ready()) << synth->Proc().Err();
        boxes.clear();
        if (round.chooseAfter) {
            bool picked = false;
            ModalDriver pick({[&](QWidget* modal) { picked = ChooseSynth(modal, entry, dialogBoxes); }});
            window.OnChooseDevices();
            EXPECT_EQ(pick.Pending(), 0u);
            ASSERT_TRUE(picked);
            EXPECT_EQ(dialogBoxes, std::vector<std::string>{});
            EXPECT_TRUE(window.StatusText().startsWith("MIDI: ")) << window.StatusText().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(sendAndReceiveBack(*synth));
        EXPECT_EQ(boxes, std::vector<std::string>{});
    }
}

}  // namespace
