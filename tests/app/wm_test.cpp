// The windows under a real window manager: an X server of the test's own
// (Xvfb) with openbox, whose frame arrives only after the window is mapped
// and without moving it. Qt's offscreen platform, which the other window
// tests use, knows its frame from the start and so cannot show that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "LibraryService.h"
#include "PelorinCore.h"
#include "DifferencesWindow.h"
#include "EvolveWindow.h"
#include "FakeSynth.h"
#include "LibraryWindow.h"
#include "MapWindow.h"
#include "MidiMonitorWindow.h"
#include "MorphWindow.h"
#include "MidiDeviceDlg.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundLibrary.h"
#include "SoundSession.h"
#include "Process.h"
#include "WindowFrame.h"

// Sizes and rectangles as numbers in failure messages.
void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << " x " << rect.height() << " at " << rect.x() << ", " << rect.y();
}

namespace {

constexpr std::time_t kSomeTime = 1700000000;
// ctest reports a test that exits with this code as skipped.
constexpr int kSkipped = 77;

// What the user sees: the window with the window manager's frame.
QRect Outer(const QWidget& window) { return window.windowHandle()->frameGeometry(); }

// The window manager answers in its own time. (QTRY_COMPARE would report to
// QtTest, not to this test.)
QSize OuterSizeOnceItIs(const QWidget& window, QSize expected) {
    (void)QTest::qWaitFor([&] { return Outer(window).size() == expected; }, 10000);
    return Outer(window).size();
}

// Centred on the work area, to the pixel that an odd difference leaves over.
void ExpectCentred(const QRect& outer, const QRect& area) {
    EXPECT_LE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())), 1) << "left/right";
    EXPECT_LE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())), 1) << "top/bottom";
}

class Ports final : public MidiPortOpener {
public:
    std::vector<MidiPortInfo> Outputs() override { return {{"Synth Out (JACK)", "Synth Out", 0, 0}}; }
    std::vector<MidiPortInfo> Inputs() override { return {{"Synth In (JACK)", "Synth In", 0, 0}}; }
    std::unique_ptr<MidiOutDevice> OpenOutput(const MidiPortInfo&, std::string& error) override {
        error = "not in this test";
        return nullptr;
    }
    std::unique_ptr<MidiInDevice> OpenInput(const MidiPortInfo&, std::string& error) override {
        error = "not in this test";
        return nullptr;
    }
};

// The device dialog as the user meets it at start-up: nothing chosen, OK
// disabled, the focus on Quit, and the line under the buttons whole.
TEST(UnderAWindowManager, DeviceDialogOpensWithNothingChosen) {
    Ports ports;
    MidiDeviceDlg dlg(ports);
    bool checked = false;
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto* quit = dlg.findChild<QPushButton*>("quitButton");
        EXPECT_EQ(dlg.findChild<QComboBox*>("inputCombo")->currentIndex(), -1);
        EXPECT_EQ(dlg.findChild<QComboBox*>("outputCombo")->currentIndex(), -1);
        EXPECT_FALSE(dlg.findChild<QPushButton*>("okButton")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), quit);
        const QLabel* line = dlg.findChild<QLabel*>("foundLabel");
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        EXPECT_LT(line->geometry().bottom(), dlg.height());
        checked = true;
        QTest::keyClick(quit, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(checked);
}

// Outer sizes on a window of its own, set up as the main window does.
TEST(UnderAWindowManager, WindowFrameFitsTheSizesOnceTheFrameIsThere) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("frame"));
    auto* frame = new WindowFrame(&window);
    frame->SetMinimumOuter({400, 300});
    frame->ResizeOuter({500, 400});
    frame->PlaceWhenShown({502, 402});
    window.show();
    EXPECT_EQ(OuterSizeOnceItIs(window, {502, 402}), QSize(502, 402));
    const QMargins margins = frame->Margins();
    EXPECT_GT(margins.top(), 0) << "openbox gives every window a title bar";
    EXPECT_EQ(window.minimumSize().grownBy(margins), QSize(400, 300));
    ExpectCentred(Outer(window), window.screen()->availableGeometry());
}

// The main window ends at 752 x 702 plus its menu bar, outer size, centred on
// the work area, and cannot be made smaller than 700 x 600 plus the menu bar.
TEST(UnderAWindowManager, MainWindowOuterSizeMinimumAndCentre) {
    FakeSynth synth;
    std::unique_ptr<MidiTools> midi = synth.MakeTools();
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(kSomeTime), *midi, settings, 1700000000u);
    PelorinDlg dlg(core);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const int menu = dlg.MenuBar()->height();
    EXPECT_EQ(OuterSizeOnceItIs(dlg, {752, 702 + menu}), QSize(752, 702 + menu));
    EXPECT_EQ(dlg.frameGeometry(), Outer(dlg)) << "the widget's own idea of its frame";
    const QMargins margins = dlg.windowHandle()->frameMargins();
    EXPECT_GT(margins.top(), 0);
    EXPECT_EQ(dlg.minimumSize().grownBy(margins), QSize(700, 600 + menu));
    ExpectCentred(Outer(dlg), dlg.screen()->availableGeometry());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(PelorinDlg::IDC_QUIT));

    // Dragged as small as it goes.
    dlg.resize(100, 100);
    EXPECT_EQ(OuterSizeOnceItIs(dlg, {700, 600 + menu}), QSize(700, 600 + menu));
}

// Every tool window on a small screen, framed by openbox: wholly on the
// screen, its title bar reachable, and clear of the main window's menu bar
// and command buttons.
TEST(UnderAWindowManager, ToolWindowsStayOnASmallScreen) {
    QSettings().clear();
    const TempDir folder;
    FakeSynth synth;
    std::unique_ptr<MidiTools> midi = synth.MakeTools();
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(kSomeTime), *midi, settings, 1700000000u);
    LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(folder / "library.sqlite");
    ASSERT_TRUE(library) << library.error().message;
    core.Library().Use(std::move(*library));
    PelorinDlg dlg(core);
    dlg.SetWarner([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    (void)QTest::qWaitFor([&] { return !dlg.windowHandle()->frameMargins().isNull(); }, 10000);
    dlg.ShowLibrary();
    dlg.ShowMap();
    dlg.ShowDifferences();
    dlg.ShowMonitor();
    dlg.ShowMorph();
    dlg.ShowEvolve();
    const QRect work = dlg.screen()->availableGeometry();
    const QRect menus(dlg.MenuBar()->mapToGlobal(QPoint(0, 0)), dlg.MenuBar()->size());
    const QWidget* column = dlg.GetDlgItem(PelorinDlg::IDC_RANDOMIZE_SEND);
    const QRect buttons(column->mapToGlobal(QPoint(0, 0)), column->size());
    const std::vector<QWidget*> tools{dlg.LibraryWin(), dlg.MapWin(),   dlg.DifferencesWin(),
                                      dlg.Monitor(),    dlg.MorphWin(), dlg.EvolveWin()};
    for (QWidget* tool : tools) {
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
        const std::string title = tool->windowTitle().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tool->windowHandle()->frameMargins().isNull(); }, 10000)) << title;
        EXPECT_TRUE(QTest::qWaitFor([&] { return work.contains(Outer(*tool)); }, 5000))
            << title << ": " << testing::PrintToString(Outer(*tool)) << " on " << testing::PrintToString(work);
        EXPECT_FALSE(Outer(*tool).intersects(menus)) << title << " covers the menu bar";
        EXPECT_FALSE(Outer(*tool).intersects(buttons)) << title << " covers the command buttons";
    }
    QSettings().clear();
}

// A window the window manager has framed: openbox is then managing windows.
// A window mapped while openbox was still starting may stay unframed (or keep
// the empty frame Qt read first), so each try is a new window.
bool WindowManagerRuns() {
    for (int attempt = 0; attempt < 15; ++attempt) {
        QWidget probe;
        probe.setWindowTitle(QStringLiteral("probe"));
        probe.resize(100, 100);
        probe.show();
        if (QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, 1000)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.find('/') == std::string::npos) {
        std::cerr << "SKIPPED: Xvfb is not installed (Debian package xvfb), so the windows cannot be tried under "
                     "a real window manager\n";
        return kSkipped;
    }
    const std::string openbox = FindProgram("openbox");
    if (openbox.find('/') == std::string::npos) {
        std::cerr << "openbox is not installed (scripts/setup.sh installs it)\n";
        return 1;
    }
    const TempDir dir;
    // -displayfd: the server takes the first free display and says which.
    Process xserver({xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, dir / "xvfb.out",
                    dir / "xvfb.err");
    if (!WaitUntil([&] { return xserver.Out().find('\n') != std::string::npos; })) {
        std::cerr << "Xvfb did not start: " << xserver.Err() << "\n";
        return 1;
    }
    const std::string display = ":" + xserver.Out().substr(0, xserver.Out().find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No session bus: the windows here must not reach the desktop's services
    // (accessibility, themes), and a bus started for this X server would
    // outlive the test.
    const std::string noBus = "unix:path=" + (dir / "no-session-bus").string();
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    Process wm({openbox, "--sm-disable"}, dir / "openbox.out", dir / "openbox.err");

    QApplication app(argc, argv);
    // Settings and data go to a test place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("Pelorin Tests"));
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    if (!WindowManagerRuns()) {
        std::cerr << "openbox framed no window on " << display << ": " << wm.Err() << "\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
