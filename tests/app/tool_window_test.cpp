// Where the tool windows open and how much a message box lists: the plain
// placement and cutting functions, then the windows themselves offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <memory>
#include <ostream>
#include <vector>

#include "WindowRig.h"
#include "DifferencesWindow.h"
#include "EvolveWindow.h"
#include "FakeSynth.h"
#include "LibraryWindow.h"
#include "ListCut.h"
#include "MapWindow.h"
#include "MidiMonitorWindow.h"
#include "MorphWindow.h"
#include "NL3Patch.h"
#include "PelorinDlg.h"
#include "Process.h"
#include "SessionSettings.h"
#include "SoundLibrary.h"
#include "SoundSession.h"
#include "ToolWindow.h"

// GoogleTest finds this printer by argument-dependent lookup. QRect lives in the global namespace,
// so the function must stay outside the unnamed one below, else a failed comparison prints the
// rectangle's raw bytes.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << " x " << rect.height() << " at " << rect.x() << ", " << rect.y();
}

namespace {

constexpr std::time_t kSomeTime = 1700000000;

struct PlacementCase {
    const char* what;
    ToolPlacement placement;
    QRect expected;
};

// Spans x from 0 to 1024 and y from 24 to 768. The expected rectangles follow from these edges.
const QRect kWork(0, 24, 1024, 744);  // under a panel on top

// Main window, its top and right to keep clear, work area, wanted and
// minimum size of the tool window.
const PlacementCase kPlacements[] = {
    {"room on the right: beside it, tops level",
     {QRect(10, 40, 500, 600), 50, 120, kWork, {400, 300}, {200, 150}}, QRect(510, 40, 400, 300)},
    {"room only on the left",
     {QRect(520, 40, 500, 600), 50, 120, kWork, {400, 300}, {200, 150}}, QRect(120, 40, 400, 300)},
    {"too tall where it starts: moved up into the work area",
     {QRect(10, 600, 500, 160), 50, 120, kWork, {400, 300}, {200, 150}}, QRect(510, 468, 400, 300)},
    {"room for the minimum only: narrowed into the wider side",
     {QRect(100, 24, 760, 700), 50, 120, kWork, {400, 300}, {150, 150}}, QRect(860, 24, 164, 300)},
    {"no room beside: over the list, below the menu bar, left of the buttons",
     {QRect(140, 24, 752, 744), 52, 70, kWork, {820, 640}, {300, 200}}, QRect(0, 76, 820, 640)},
    {"wider than the room left of the buttons: narrowed to it",
     {QRect(140, 24, 752, 744), 52, 70, kWork, {900, 640}, {300, 200}}, QRect(0, 76, 822, 640)},
    {"the buttons leave less than the minimum: the minimum",
     {QRect(140, 24, 752, 744), 52, 600, kWork, {900, 640}, {300, 200}}, QRect(0, 76, 300, 640)},
    {"no room and taller than what is left below the menus",
     {QRect(140, 24, 752, 744), 52, 70, kWork, {820, 740}, {300, 200}}, QRect(0, 76, 820, 692)},
    {"larger than the screen: the work area at most",
     {QRect(0, 0, 0, 0), 0, 0, kWork, {2000, 1500}, {300, 200}}, kWork},
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Some of the numbers traced: a height of 300 from y 600 would end at 900, so the top moves to 768
// - 300 = 468. With the main window's right edge at 860, 164 of the wanted 400 remain, still above
// the minimum of 150. Over the list the top is 24 + 52 = 76 and the width at most 140 + 752 - 70 =
// 822. With 600 kept clear on the right only 292 would be left, so the minimum of 300 wins.
TEST_P(PlacementTest, BesideTheMainWindowAndWhollyOnTheScreen) {
    const PlacementCase& c = GetParam();
    const QRect placed = ToolWindowRect(c.placement);
    EXPECT_EQ(placed, c.expected) << c.what;
    EXPECT_TRUE(c.placement.work.contains(placed)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Screens, PlacementTest, ::testing::ValuesIn(kPlacements));

// The size is kept as long as it fits and the position gives way: 1024 - 400 = 624 and 768 - 300 =
// 468. Only the 1200 x 900 window is cut, to the work area itself.
TEST(ClampedToWork, MovesAWindowBackAndShrinksOnlyWhatCannotFit) {
    EXPECT_EQ(ClampedToWork(QRect(900, 700, 400, 300), kWork), QRect(624, 468, 400, 300));
    EXPECT_EQ(ClampedToWork(QRect(-50, 0, 400, 300), kWork), QRect(0, 24, 400, 300));
    EXPECT_EQ(ClampedToWork(QRect(100, 100, 400, 300), kWork), QRect(100, 100, 400, 300));
    // Remembered on a larger screen than the one it opens on.
    EXPECT_EQ(ClampedToWork(QRect(1500, 200, 1200, 900), kWork), QRect(0, 24, 1024, 744));
}

// The second argument counts items that are not in the list at all. Of 1000 + 13950 = 14950 items
// 12 are shown, which leaves the 14,938 of the last line.
TEST(CutList, ShowsTheFirstLinesAndCountsTheRest) {
    QStringList many;
    for (int i = 0; i < 1000; ++i) many << QStringLiteral("at byte %1: not a sound").arg(i);
    const QString cut = CutList(many, 13950);
    const QStringList lines = cut.split(QLatin1Char('\n'));
    // One line more than the limit, for the count of the rest.
    ASSERT_EQ(lines.size(), kListCutLines + 1);
    EXPECT_EQ(lines.front(), "at byte 0: not a sound");
    EXPECT_EQ(lines[kListCutLines - 1], QStringLiteral("at byte %1: not a sound").arg(kListCutLines - 1));
    EXPECT_EQ(lines.back(), QStringLiteral("\u2026 and 14,938 more"));

    EXPECT_EQ(CutList({"a", "b"}), "a\nb") << "short lists whole";
    EXPECT_EQ(CutList({"a", "b"}, 5), QStringLiteral("a\nb\n\u2026 and 5 more")) << "only counted beyond the kept ones";
    EXPECT_EQ(CutList({}), "");
    // The third argument replaces the usual limit: two of three lines shown, one counted.
    EXPECT_EQ(CutList({"a", "b", "c"}, 0, 2), QStringLiteral("a\nb\n\u2026 and 1 more"));
}

// The windows offscreen: the screen is small, so a tool window overlaps the
// main window, but never past the screen or over its menu bar.
class ToolWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        // Remembered window places are settings, so they are wiped before the windows are created,
        // and a test starts from the default placement.
        QSettings().clear();
        Start(folder / "library.sqlite");
        // A warning here means that something went wrong, so it fails the test with its text.
        dlg->SetWarner([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    }
    void TearDown() override {
        // The windows go first. A place saved while they close would otherwise land in settings
        // that were just cleared, and the next test would find it.
        Stop();
        QSettings().clear();
    }

    // A top-level window's frame is given in screen coordinates, so the menu bar's rectangle is
    // mapped to the screen before the two are compared.
    void ExpectPlaced(const QWidget& tool) {
        const QRect work = dlg->screen()->availableGeometry();
        EXPECT_TRUE(work.contains(tool.frameGeometry())) << tool.windowTitle().toStdString();
        const QRect menus(dlg->MenuBar()->mapToGlobal(QPoint(0, 0)), dlg->MenuBar()->size());
        EXPECT_FALSE(tool.frameGeometry().intersects(menus)) << tool.windowTitle().toStdString();
    }

    TempDir folder;
};

TEST_F(ToolWindowTest, EachOpensOnTheScreenClearOfTheMenusAndEscapeClosesIt) {
    // The six are opened before the first is checked, so each must also take the focus and the
    // Escape key while others are still open.
    dlg->ShowEvolve();
    dlg->ShowMorph();
    dlg->ShowDifferences();
    dlg->ShowMonitor();
    dlg->ShowMap();
    dlg->ShowLibrary();
    const std::vector<QWidget*> tools{dlg->EvolveWin(), dlg->MorphWin(), dlg->DifferencesWin(),
                                      dlg->Monitor(),   dlg->MapWin(),   dlg->LibraryWin()};
    for (QWidget* tool : tools) {
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
        ExpectPlaced(*tool);
        tool->activateWindow();
        // Keys go to the active window, which the application learns of
        // after the platform says so.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == tool; }, 5000));
        // The key goes to the widget inside the window that has the focus, as a real one would, or
        // to the window itself if none has.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : tool, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tool->isVisible(); }, 5000)) << tool->windowTitle().toStdString();
    }
    EXPECT_TRUE(dlg->isVisible()) << "Escape in a tool window leaves the main window open";
}

TEST_F(ToolWindowTest, ReopensWhereTheUserLeftItNextTime) {
    dlg->ShowDifferences();
    DifferencesWindow* first = dlg->DifferencesWin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    // Moved a little off its default place, so that a window placed by default next time cannot
    // pass for a remembered one.
    first->move(first->pos() + QPoint(7, 9));
    const QRect left = first->frameGeometry();
    first->close();

    // Another run of the program: a new main window and its tool window.
    dlg = std::make_unique<PelorinDlg>(*core);
    // The warner belongs to the window object, so the new one needs its own.
    dlg->SetWarner([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->ShowDifferences();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg->DifferencesWin()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->DifferencesWin()->frameGeometry() == left; }, 5000));
    // Repeats the polled condition, because a failure here prints both rectangles.
    EXPECT_EQ(dlg->DifferencesWin()->frameGeometry(), left);
}

}  // namespace
