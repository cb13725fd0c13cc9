// Every view follows the library's changes, wherever they come from: a keep
// from Evolve, pelorin-cli keeping sounds while the window runs, a merge,
// and the undo of a removal reach the Library window and the map.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <string>
#include <vector>

#include "WindowRig.h"
#include "EvolveSession.h"
#include "LibraryModel.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "MapWindow.h"
#include "Process.h"
#include "SoundSet.h"

namespace {

constexpr int kWaitMs = 10000;

class Feed : public WindowFixture {
protected:
    void SetUp() override {
        Start(folder / "library.sqlite");
        // Something to list and place from the start.
        session->Randomize(MorphSwitches{});
        dlg->ShowLibrary();
        dlg->ShowMap();
        ASSERT_TRUE(QTest::qWaitFor([this] { return dlg->Sounds().IsReady(); }, kWaitMs));
    }

    // What each view holds, once both have caught up with the library.
    int Listed() {
        LibraryModel* model = dlg->LibraryWin()->Model();
        while (model->canFetchMore({})) model->fetchMore({});
        return model->rowCount();
    }
    int Placed() { return static_cast<int>(dlg->Sounds().Sounds().Size()); }
    int InLibrary() { return static_cast<int>(Library().Count({}).value()); }
    // Both views show exactly what the library holds.
    bool Caught() {
        const int n = InLibrary();
        return Listed() == n && Placed() == n;
    }
    void ExpectCaughtUp(const char* after) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return Caught(); }, kWaitMs))
            << after << ": library " << InLibrary() << ", listed " << Listed() << ", placed " << Placed();
    }

    TempDir folder;
};

TEST_F(Feed, KeepsFromEverywhereReachTheLibraryWindowAndTheMap) {
    ExpectCaughtUp("the start");

    // Evolve keeps its candidate, and the sounds it needs, as it plays it.
    const int before = InLibrary();
    core->Evolve().StartRandom();
    ASSERT_TRUE(core->Evolve().Audition(2));
    ASSERT_GT(InLibrary(), before);
    ExpectCaughtUp("an Evolve audition");

    // Another program keeps sounds in the same file.
    const int beforeTool = InLibrary();
    const Result kept = RunCommand({PELORIN_CLI, "randomize", "--count", "3", "--seed", "77", "--keep", "--library",
                                    (folder / "library.sqlite").string()},
                                   folder);
    ASSERT_EQ(kept.code, 0) << kept.err;
    EXPECT_TRUE(QTest::qWaitFor([&] { return InLibrary() == beforeTool + 3 && Caught(); }, kWaitMs))
        << "listed " << Listed() << ", placed " << Placed() << " of " << InLibrary();

    // A merge of another library.
    const Result other = RunCommand({PELORIN_CLI, "randomize", "--count", "2", "--seed", "78", "--keep", "--library",
                                     (folder / "other.sqlite").string()},
                                    folder);
    ASSERT_EQ(other.code, 0) << other.err;
    const int beforeMerge = InLibrary();
    ASSERT_TRUE(dlg->MergeLibrary(QString::fromStdString((folder / "other.sqlite").string())));
    EXPECT_EQ(InLibrary(), beforeMerge + 2);
    ExpectCaughtUp("a merge");
}

TEST_F(Feed, ARemovalAndItsUndoReachTheMap) {
    ExpectCaughtUp("the start");
    LibraryWindow* library = dlg->LibraryWin();
    library->Table()->setFocus();
    library->Table()->setCurrentIndex(library->Model()->index(0, LibraryModel::NameColumn));
    ASSERT_EQ(library->SelectedIds().size(), 1u);
    const int before = InLibrary();
    library->RemoveSelected();
    ASSERT_EQ(InLibrary(), before - 1) << library->MessageText().toStdString();
    ExpectCaughtUp("a removal");

    // One undo for the program: the main window's Undo names the removal.
    EXPECT_EQ(session->UndoStack().undoText(), "Remove Sound");
    session->UndoStack().undo();
    EXPECT_EQ(InLibrary(), before);
    ExpectCaughtUp("its undo");
}

}  // namespace
