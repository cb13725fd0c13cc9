// The Evolve window over the main window, offscreen, with a scripted synth
// and a real library file: what the keys and clicks send, breed and show.
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QApplication>

#include <map>
#include <memory>
#include <string>

#include "WindowRig.h"
#include "EvolveSession.h"
#include "EvolveWindow.h"
#include "FakeSynth.h"
#include "LibraryWindow.h"
#include "NL3Patch.h"
#include "PelorinDlg.h"
#include "Process.h"
#include "SessionSettings.h"
#include "SoundSession.h"

namespace {

class EvolveWindowTest : public WindowFixture {
protected:
    void SetUp() override { Start(folder / "library.sqlite"); }

    // Sound > Evolve, by its key.
    EvolveWindow* OpenEvolve() {
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == dlg.get(); }, 5000));
        QTest::keyClick(dlg.get(), Qt::Key_E, Qt::ControlModifier);
        EvolveWindow* win = dlg->EvolveWin();
        EXPECT_NE(win, nullptr);
        if (win == nullptr) return nullptr;
        // Keys go to the active window, which the application learns of
        // after the platform says so.
        EXPECT_TRUE(QTest::qWaitFor([win] { return QApplication::activeWindow() == win; }, 5000));
        return win;
    }
    void Key(EvolveWindow* win, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(win, key, modifiers);
    }
    const Candidate& TileOf(std::size_t tile) { return dlg->Evolve().Run().Current().candidates.at(tile); }
    // A sound as the synth gets it, named as Send names it.
    Bytes Expected(const Sound& sound) {
        const Sound::Message m = SoundToSend(sound, NameOnSend::Rnd).ToMessage();
        return Bytes(m.begin(), m.end());
    }

    TempDir folder;
};

// 1-9 and 0 play their tile, a click plays the tile clicked: the synth gets
// that candidate, the tile shows the mark, the status says it went.
TEST_F(EvolveWindowTest, KeysAndClicksPlayTheirTile) {
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    win->StartRandom();
    ASSERT_TRUE(dlg->Evolve().Run().Current().parents.empty());
    win->StartFromShown();  // a bred generation, so More can fill it to 16
    win->More();
    ASSERT_EQ(dlg->Evolve().Run().Current().candidates.size(), EvolveRun::kMoreTiles);
    struct Press {
        Qt::Key key;
        std::size_t tile;
    };
    for (const Press& press : {Press{Qt::Key_1, 0}, Press{Qt::Key_8, 7}, Press{Qt::Key_0, 9}}) {
        synth.Forget();
        Key(win, press.key);
        ASSERT_FALSE(synth.Sent().empty()) << press.tile;
        EXPECT_EQ(synth.Sent().front(), Expected(TileOf(press.tile).sound)) << press.tile;
        EXPECT_TRUE(win->Tiles()[press.tile]->Held());
        EXPECT_EQ(win->ChosenTile(), press.tile);
        EXPECT_EQ(win->StatusText(), "Sent");
    }
    synth.Forget();
    QTest::mouseClick(win->Tiles()[12], Qt::LeftButton);
    ASSERT_FALSE(synth.Sent().empty());
    EXPECT_EQ(synth.Sent().front(), Expected(TileOf(12).sound));
    EXPECT_FALSE(win->Tiles()[9]->Held());
    EXPECT_TRUE(win->Tiles()[12]->Held());

    synth.FailSends(MidiFault::PortGone);
    Key(win, Qt::Key_2);
    EXPECT_TRUE(win->Tiles()[12]->Held());
    EXPECT_NE(win->StatusText(), "Sent");
}

// Space picks the tile played last, in rank order; B breeds with tile 0
// the first pick; Backspace goes back to the picks, Shift+Backspace forward.
TEST_F(EvolveWindowTest, BreedBackAndForwardByKey) {
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    win->StartRandom();
    EXPECT_FALSE(win->BreedButton()->isEnabled());
    Key(win, Qt::Key_6);
    Key(win, Qt::Key_Space);
    Key(win, Qt::Key_3);
    Key(win, Qt::Key_Space);
    EXPECT_EQ(win->Tiles()[5]->Rank(), 1);
    EXPECT_EQ(win->Tiles()[2]->Rank(), 2);
    EXPECT_TRUE(win->BreedButton()->isEnabled());
    const Sound first = TileOf(5).sound;

    Key(win, Qt::Key_B);
    ASSERT_EQ(dlg->Evolve().Run().CurrentIndex(), 1u);
    EXPECT_EQ(TileOf(0).sound, first);
    EXPECT_EQ(win->Tiles()[0]->Differs(), "first pick, unchanged");
    EXPECT_TRUE(win->Tiles()[1]->Differs().endsWith(QStringLiteral("differ")) ||
                win->Tiles()[1]->Differs() == "1 row differs")
        << win->Tiles()[1]->Differs().toStdString();
    EXPECT_EQ(win->Tiles()[1]->Name(), QString::fromStdString(TileOf(1).Name()));
    EXPECT_EQ(win->Tiles()[0]->Rank(), 0);

    Key(win, Qt::Key_Backspace);
    EXPECT_EQ(dlg->Evolve().Run().CurrentIndex(), 0u);
    EXPECT_EQ(win->Tiles()[5]->Rank(), 1);
    EXPECT_EQ(win->Tiles()[0]->Differs(), "");
    Key(win, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(dlg->Evolve().Run().CurrentIndex(), 1u);
    Key(win, Qt::Key_R);
    EXPECT_EQ(dlg->Evolve().Run().CurrentIndex(), 2u);
    EXPECT_EQ(TileOf(0).sound, first);
}

// Enter shows the tile played last in the main window, as one step Undo
// takes back: the sound the library kept when it went to the synth, named
// as it went, and kept as evolved. Closed and opened again,
// the window finds the run where it was.
TEST_F(EvolveWindowTest, EnterUsesTheTileAndTheRunOutlivesTheWindow) {
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    const Sound before = dlg->CurrentSound();
    win->StartFromShown();
    EXPECT_FALSE(win->UseButton()->isEnabled());
    Key(win, Qt::Key_4);
    const Sound candidate = TileOf(3).sound;
    Key(win, Qt::Key_Return);
    EXPECT_EQ(dlg->CurrentSound(), SoundToSend(candidate, NameOnSend::Rnd));
    EXPECT_EQ(session->UndoStack().undoText(), "Use Candidate");
    const LibraryResult<LibrarySound> kept = session->Library().Get(session->KeptId());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->message, Expected(candidate));
    EXPECT_EQ(kept->row.origin.kind, OriginKind::Evolved);
    session->UndoStack().undo();
    EXPECT_EQ(dlg->CurrentSound(), before);

    const QString generation = win->GenerationText();
    win->close();
    EvolveWindow* again = OpenEvolve();
    EXPECT_EQ(again, win);
    EXPECT_EQ(again->GenerationText(), generation);
    EXPECT_TRUE(again->Tiles()[3]->isVisible());
}

// A start from the Library window's selection, in the table's order; with
// fewer than two selected the window says what it needs.
TEST_F(EvolveWindowTest, StartsFromTheLibrarySelection) {
    for (int i = 0; i < 3; ++i) session->Randomize(MorphSwitches{});
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    win->StartFromLibrary();
    EXPECT_TRUE(win->StatusText().startsWith("Select 2 to 4 sounds")) << win->StatusText().toStdString();
    EXPECT_TRUE(dlg->Evolve().Run().Empty());

    dlg->ShowLibrary();
    QTableView* table = dlg->LibraryWin()->Table();
    QTRY_VERIFY_WITH_TIMEOUT(table->model()->rowCount() >= 3, 5000);
    table->selectRow(2);
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<SoundId> selected = dlg->LibraryWin()->SelectedIds();
    ASSERT_EQ(selected.size(), 2u);
    win->StartFromLibrary();
    ASSERT_FALSE(dlg->Evolve().Run().Empty());
    const Generation& bred = dlg->Evolve().Run().Current();
    ASSERT_EQ(bred.parents.size(), 2u);
    EXPECT_EQ(dlg->Evolve().Run().LibraryId(bred.parents[0]), selected[0]);
    EXPECT_EQ(dlg->Evolve().Run().LibraryId(bred.parents[1]), selected[1]);
}

// At first open every tile shows its number, its whole name and its second
// line ("first pick, unchanged" is the longest) without cutting them.
TEST_F(EvolveWindowTest, TileTextsFitAtFirstOpen) {
    session->Randomize(MorphSwitches{});
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    win->StartFromShown();
    win->More();
    bool sawParent = false;
    for (const EvolveTile* tile : win->Tiles()) {
        if (!tile->isVisible()) continue;
        const QString name = QStringLiteral("%1  %2").arg(tile->Index() + 1).arg(tile->Name());
        EXPECT_EQ(tile->ShownNameLine().toStdString(), name.toStdString()) << tile->Index();
        EXPECT_EQ(tile->ShownDiffersLine().toStdString(), tile->Differs().toStdString()) << tile->Index();
        sawParent = sawParent || tile->Differs() == "first pick, unchanged";
    }
    EXPECT_TRUE(sawParent);
}

// The window numbers a generation as the library records its kept children:
// children of the start are generation 1, theirs 2; a Retry is another step
// of the run but the same generation.
TEST_F(EvolveWindowTest, GenerationsAreNumberedAsTheLibraryKeepsThem) {
    EvolveWindow* win = OpenEvolve();
    ASSERT_NE(win, nullptr);
    win->StartRandom();
    EXPECT_EQ(win->GenerationText(), "The sounds the run started from (step 1 of 1)");
    const auto keptGeneration = [&](std::size_t tile) -> std::optional<std::int64_t> {
        win->Audition(tile);
        const CandidateRef ref{dlg->Evolve().Run().CurrentIndex(), tile};
        const std::optional<std::int64_t> id = dlg->Evolve().Run().LibraryId(ref);
        if (!id) return std::nullopt;
        const LibraryResult<LibrarySound> got = session->Library().Get(*id);
        if (!got) return std::nullopt;
        return got->row.origin.generation;
    };
    for (int depth = 1; depth <= 2; ++depth) {
        win->Audition(1);
        win->TogglePick();
        win->Breed();
        ASSERT_EQ(keptGeneration(3), depth);
        EXPECT_TRUE(win->GenerationText().startsWith(QStringLiteral("Generation %1, bred from 1 pick").arg(depth)))
            << win->GenerationText().toStdString();
    }
    win->Retry();
    EXPECT_EQ(keptGeneration(4), 2);
    EXPECT_EQ(win->GenerationText(), "Generation 2, bred from 1 pick (step 4 of 4)");
}

// Ctrl+E, like every key of the menus, runs one command only.
TEST_F(EvolveWindowTest, NoMenuKeyIsTakenTwice) {
    std::map<QString, QString> seen;
    for (const QAction* menuAction : dlg->MenuBar()->actions()) {
        const QMenu* menu = menuAction->menu();
        if (menu == nullptr) continue;
        for (const QAction* action : menu->actions())
            for (const QKeySequence& key : action->shortcuts()) {
                const auto [first, fresh] = seen.emplace(key.toString(), action->text());
                EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << first->second.toStdString() << " and "
                                   << action->text().toStdString();
            }
    }
    EXPECT_EQ(seen.count(QStringLiteral("Ctrl+E")), 1u);
}

}  // namespace
