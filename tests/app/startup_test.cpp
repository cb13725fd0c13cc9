/*
 * Runs the application object from the device dialog to its destruction with fake MIDI ports, and
 * checks what opens, what closes and in which order. InitInstance shows the dialogs and the main
 * window modally and returns when they are done, so each test first sets up a ModalDriver with one
 * step per expected modal widget, in order. The devices report to the FakePorts that made them,
 * which must therefore outlive the application. Tests that compare the event log destroy the
 * application first, so that the closings are in it.
 */
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "LibraryService.h"
#include "CPelorinApp.h"
#include "DeviceChoice.h"
#include "MidiPorts.h"
#include "MidiTools.h"
#include "ModalDriver.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundSession.h"

namespace {

// Ports that record what is opened and closed, and what the application held
// at the moment a device closed.
class FakePorts : public MidiPortOpener {
public:
    // Set by a test after the application is built, since the application needs the ports first.
    // While it is null, closings are logged without the window mark.
    const CPelorinApp* app = nullptr;
    bool failOutput = false;
    std::vector<std::string> events;

    std::vector<MidiPortInfo> Outputs() override { return {{"Synth Out", "Synth Out", 0, 0}}; }
    std::vector<MidiPortInfo> Inputs() override { return {{"Synth In", "Synth In", 0, 0}}; }

    // A refused output leaves no event, only the error text and a null device, so the log holds
    // just what was really opened.
    std::unique_ptr<MidiOutDevice> OpenOutput(const MidiPortInfo&, std::string& error) override {
        if (failOutput) {
            error = "busy";
            return nullptr;
        }
        events.push_back("open out");
        return std::make_unique<Out>(*this);
    }
    std::unique_ptr<MidiInDevice> OpenInput(const MidiPortInfo&, std::string&) override {
        events.push_back("open in");
        return std::make_unique<In>(*this);
    }

private:
    void Closed(const char* which) {
        // Gives "close out (window open)" while the application has its main window and "close
        // out" when it has none, which tells a change of ports from the end of the program.
        events.push_back(std::string("close ") + which + (app != nullptr && app->Window() != nullptr ? " (window open)" : ""));
    }

    class Out : public MidiOutDevice {
    public:
        explicit Out(FakePorts& ports) : m_ports(ports) {}
        ~Out() override { m_ports.Closed("out"); }
        MidiResult Send(const unsigned char*, std::size_t) override { return {}; }

    private:
        FakePorts& m_ports;
    };
    class In : public MidiInDevice {
    public:
        explicit In(FakePorts& ports) : m_ports(ports) {}
        ~In() override { m_ports.Closed("in"); }
        void SetHandler(Handler) override {}

    private:
        FakePorts& m_ports;
    };
};

// Both lists are set before the click because OK is disabled while nothing is chosen, and a click
// on a disabled button does nothing.
void ChooseBoth(QWidget* modal) {
    ASSERT_TRUE(SelectEntry(modal->findChild<QComboBox*>("inputCombo"), "Synth In"));
    ASSERT_TRUE(SelectEntry(modal->findChild<QComboBox*>("outputCombo"), "Synth Out"));
    QTest::mouseClick(modal->findChild<QPushButton*>("okButton"), Qt::LeftButton);
}

// InitInstance returns false after a normal run as well, so its result alone proves little. What
// shows that nothing was made is the empty log, with neither an open nor a close, and a MIDI
// object that exists but is not open.
TEST(StartUp, LeavingTheDeviceChoiceEndsWithNothingMade) {
    const std::vector<std::pair<const char*, ModalDriver::Step>> ways = {
        {"Escape", [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }},
        {"Quit", [](QWidget* modal) { QTest::mouseClick(modal->findChild<QPushButton*>("quitButton"), Qt::LeftButton); }},
        {"close box", [](QWidget* modal) { modal->close(); }},
    };
    for (const auto& [way, leave] : ways) {
        FakePorts ports;
        auto app = std::make_unique<CPelorinApp>(ports);
        ports.app = app.get();
        ModalDriver driver({leave});
        EXPECT_FALSE(app->InitInstance()) << way;
        EXPECT_EQ(driver.Pending(), 0u) << way;
        ASSERT_NE(app->Midi(), nullptr) << way;
        EXPECT_FALSE(app->Midi()->IsOpen()) << way;
        app.reset();
        EXPECT_TRUE(ports.events.empty()) << way;
    }
}

// The input is opened although the output fails, so the log has "open in" with no "open out", and
// the input has to be closed again. The second step accepts the message box, which lets
// InitInstance return.
TEST(StartUp, AFailedOutputEndsTheProgramWithTheInputClosed) {
    FakePorts ports;
    ports.failOutput = true;
    auto app = std::make_unique<CPelorinApp>(ports);
    ports.app = app.get();
    QString shown;
    ModalDriver driver({ChooseBoth, [&](QWidget* modal) {
                            auto* box = qobject_cast<QMessageBox*>(modal);
                            ASSERT_NE(box, nullptr);
                            shown = box->windowTitle() + ": " + box->text();
                            box->accept();
                        }});
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(shown, "Pelorin: Problem opening MIDI Out device.");
    app.reset();
    EXPECT_EQ(ports.events, (std::vector<std::string>{"open in", "close in"}));
}

// The devices stay open after InitInstance has returned and close when the application is
// destroyed, output first: the order they were opened in, not its reverse.
TEST(StartUp, BothDevicesOpenRunTheWindowThenCloseOutputBeforeInput) {
    // Starts from default settings, whatever an earlier test or run has stored.
    QSettings().clear();
    FakePorts ports;
    auto app = std::make_unique<CPelorinApp>(ports);
    ports.app = app.get();
    bool sawWindow = false;
    ModalDriver driver({ChooseBoth, [&](QWidget* modal) {
                            auto* window = qobject_cast<PelorinDlg*>(modal);
                            ASSERT_NE(window, nullptr);
                            sawWindow = true;
                            // The menu bar's height varies with style and font, so it is added to
                            // the fixed 702: a bar of 22 pixels makes the window 752 by 724.
                            EXPECT_EQ(window->frameGeometry().size(), QSize(752, 702 + window->MenuBar()->height()));
                            QTest::keyClick(window, Qt::Key_Escape);
                        }});
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(app->Midi()->IsOpen());
    app.reset();
    EXPECT_EQ(ports.events, (std::vector<std::string>{"open out", "open in", "close out", "close in"}));
}

// The next start opens the device dialog with nothing chosen, OK disabled
// and the focus on Quit, unless "Open with the last devices chosen" is on:
// then the ports chosen last are preselected and Enter is all it takes.
TEST(StartUp, TheNextStartOffersTheLastDevicesOnlyWhenAskedTo) {
    struct Case {
        const char* name;
        bool openWithLast;
        bool chosen;  // both lists show the last ports, OK is enabled and focused
    };
    const Case cases[] = {{"setting off (the default)", false, false}, {"setting on", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        EXPECT_FALSE(DeviceChoice::OpenWithLast());
        if (c.openWithLast) DeviceChoice::SetOpenWithLast(true);
        {
            // A first run picks both ports and leaves the window, which gives the next start
            // something to remember. The block destroys this application before the second is
            // made, and within it the application goes before the ports its devices report to.
            FakePorts ports;
            CPelorinApp app(ports);
            ModalDriver driver({ChooseBoth, [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }});
            app.InitInstance();
        }
        FakePorts ports;
        CPelorinApp app(ports);
        ModalDriver driver({[&](QWidget* modal) {
            const auto* input = modal->findChild<QComboBox*>("inputCombo");
            const auto* output = modal->findChild<QComboBox*>("outputCombo");
            auto* ok = modal->findChild<QPushButton*>("okButton");
            auto* quit = modal->findChild<QPushButton*>("quitButton");
            EXPECT_EQ(input->currentText(), c.chosen ? "Synth In" : "");
            EXPECT_EQ(output->currentText(), c.chosen ? "Synth Out" : "");
            EXPECT_EQ(ok->isEnabled(), c.chosen);
            EXPECT_EQ(quit->text(), "Quit");
            // No widget has the application's focus until a window is active, so the wait comes
            // before focusWidget() is read.
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            EXPECT_EQ(QApplication::focusWidget(), c.chosen ? static_cast<QWidget*>(ok) : quit);
            QTest::keyClick(quit, Qt::Key_Escape);
        }});
        app.InitInstance();
        EXPECT_EQ(driver.Pending(), 0u);
    }
}

// MIDI > Choose Devices… changes the ports while the window runs.
TEST(StartUp, RemembersTheDevicesAndLetsThemChange) {
    QSettings().clear();
    DeviceChoice::SetOpenWithLast(true);
    {
        FakePorts ports;
        CPelorinApp app(ports);
        ModalDriver driver({ChooseBoth, [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }});
        app.InitInstance();
    }
    FakePorts ports;
    auto app = std::make_unique<CPelorinApp>(ports);
    ports.app = app.get();
    bool changed = false;
    ModalDriver driver({[](QWidget* modal) {
                            EXPECT_TRUE(modal->findChild<QPushButton*>("okButton")->isEnabled());
                            QTest::keyClick(modal, Qt::Key_Return);
                        },
                        [&](QWidget* modal) {
                            auto* window = qobject_cast<PelorinDlg*>(modal);
                            // The zero timer lets this step return before OnChooseDevices runs.
                            // Called directly, it would hold this step until the new dialog
                            // closed, while that dialog is for the next step to answer.
                            ASSERT_NE(window, nullptr);
                            // Opens the dialog again, modal over the window.
                            QTimer::singleShot(0, window, [window] { window->OnChooseDevices(); });
                        },
                        [&](QWidget* modal) {
                            ports.events.push_back("dialog again");
                            QTest::keyClick(modal, Qt::Key_Return);
                        },
                        [&](QWidget* modal) {
                            // The dialog is gone and the window is modal again.
                            auto* window = qobject_cast<PelorinDlg*>(modal);
                            if (window == nullptr) return;
                            changed = window->StatusText().startsWith("MIDI: Synth In");
                            QTest::keyClick(window, Qt::Key_Escape);
                        }});
    app->InitInstance();
    EXPECT_TRUE(changed);
    // Brings the last two closings into the log. The pair from the start closes with the window
    // mark, after the new pair has opened; the new pair closes here without it, as the window is
    // gone by then.
    app.reset();
    // The new ports opened before the old ones closed, while the window ran.
    EXPECT_EQ(ports.events,
              (std::vector<std::string>{"open out", "open in", "dialog again", "open out", "open in",
                                        "close out (window open)", "close in (window open)", "close out", "close in"}));
}

// Something that is not a library at the library's path: the program starts
// all the same, says why it has no library, works without one, and never
// writes to that file.
TEST(StartUp, ALibraryFileThatIsNotOneIsLeftAloneAndTheWindowWorksWithout) {
    QSettings().clear();
    // The process number keeps test processes running at the same time from sharing the file.
    const QString path = QDir::temp().filePath(QStringLiteral("pelorin-not-a-library-%1.sqlite").arg(QCoreApplication::applicationPid()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are a musician's notes, not a database\n");
    }
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The environment belongs to the whole process, so the old value is kept and put back after
    // the run. The new one is set before the application is made, so that it is in place whenever
    // the path is looked up.
    const QByteArray oldLibrary = qgetenv("PELORIN_LIBRARY");
    qputenv("PELORIN_LIBRARY", path.toLocal8Bit());

    FakePorts ports;
    CPelorinApp app(ports);
    QString said;
    bool randomized = false;
    // The box about the library comes after the devices are chosen and before the window opens, so
    // the steps stand in that order.
    ModalDriver driver({ChooseBoth,
                        [&](QWidget* modal) {
                            auto* box = qobject_cast<QMessageBox*>(modal);
                            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
                            said = box->text();
                            box->accept();
                        },
                        [&](QWidget* modal) {
                            auto* window = qobject_cast<PelorinDlg*>(modal);
                            ASSERT_NE(window, nullptr);
                            EXPECT_FALSE(window->Session().Library().IsOpen());
                            window->OnBnClickedRandomize();
                            // The name is padded with spaces to 16 characters; compared without
                            // them it would differ even if nothing had been randomized.
                            randomized = window->CurrentSound().Name() != "Init Patch      ";
                            QTest::keyClick(window, Qt::Key_Escape);
                        }});
    app.InitInstance();
    qputenv("PELORIN_LIBRARY", oldLibrary);
    EXPECT_TRUE(said.startsWith("The sound library could not be opened: ")) << said.toStdString();
    EXPECT_TRUE(said.contains("Open Library File")) << said.toStdString();
    EXPECT_TRUE(randomized);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.remove();
}

}  // namespace
