// The Lists window offscreen over a real library file and a scripted synth:
// lists made from the Library window's and the map's selections, reordered by
// keys and by a drop, sounds taken out of a list (never out of the library),
// a list exported in its order, and Next in the main window stepping through
// the list chosen here.
#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "WindowRig.h"
#include "../library/LibraryTestSupport.h"
#include "LibraryModel.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "ListStepper.h"
#include "ListsWindow.h"
#include "MapWindow.h"
#include "ModalDriver.h"
#include "SoundChooser.h"

namespace {

// Every test starts from five stored sounds and a main window running over the same library file,
// then drives the windows with keys, clicks and direct calls. Outcomes are often read twice, from
// the library through InList and from the window's model, so that a change reaching only one of
// them fails. A modal dialog is answered by a step queued in a ModalDriver before the call that
// opens it, and Pending() at zero afterwards shows the step was used. Waits for window activation
// and for the sounds to be read end after kWaitMs milliseconds.
constexpr int kWaitMs = 10000;

// Answers the Add to List dialog with `name` (an existing list or a new one).
ModalDriver::Step AnswerList(const QString& name) {
    // Captured by value, since the step runs after this function has returned. A modal of another
    // kind fails the test and leaves the step before the pointer is used.
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(name);
        dialog->accept();
    };
}

ModalDriver::Step Answer(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // The box must offer `button`: QMessageBox::button() gives null for one it does not have.
        box->button(button)->click();
    };
}

class ListsTest : public WindowFixture {
protected:
    void SetUp() override {
        {
            // Held in an inner scope so that this handle is gone before Start opens the same file.
            auto library = OpenOrDie(folder / "library.sqlite");
            for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) {
                // ids grows by one per pass, so ids.size() hands SoundNamed 0 for Alpha up to 4
                // for Echo, the same places that Order takes.
                const LibraryResult<Stored> kept = library->Store(SoundNamed(name, ids.size()), Origin::Received());
                ASSERT_TRUE(kept);
                ids.push_back(kept->id);
            }
        }
        Start(folder / "library.sqlite");
        // A warning from the main window fails the test, so tests need not check for one
        // themselves.
        dlg->SetWarner([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    }

    // With no name given, the window keeps whichever list it opened with, which the last test
    // relies on. The table gets the focus at the end, so that keys sent next act on the sounds.
    ListsWindow* OpenLists(const QString& list = {}) {
        dlg->ShowLists();
        ListsWindow* lists = dlg->ListsWin();
        EXPECT_NE(lists, nullptr);
        // The main window, active from the start, hands over only once the
        // platform has done so.
        lists->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == lists; }, kWaitMs));
        if (!list.isEmpty()) {
            EXPECT_TRUE(lists->ChooseList(list));
        }
        lists->Table()->setFocus();
        return lists;
    }
    // The list must exist, as the result is unwrapped unchecked; the test that deletes a list
    // looks at the ListSounds result itself instead.
    std::vector<SoundId> InList(const std::string& list) { return Library().ListSounds(list).value(); }
    // Turns places in the stored order into ids: Order({3, 0, 4}) is Delta, Alpha, Echo.
    std::vector<SoundId> Order(std::initializer_list<int> places) {
        std::vector<SoundId> order;
        for (const int place : places) order.push_back(ids[static_cast<std::size_t>(place)]);
        return order;
    }
    void SelectRow(ListsWindow* lists, int row) {
        lists->Table()->setCurrentIndex(lists->Model()->index(row, ListSoundsModel::Name));
    }

    TempDir folder;
    std::vector<SoundId> ids;
};

TEST_F(ListsTest, AListIsMadeFromTheLibrarySelectionAndGrowsFromTheMapSelection) {
    dlg->ShowLibrary();
    LibraryWindow* library = dlg->LibraryWin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library));
    QTableView* table = library->Table();
    for (int row = 0; row < 3; ++row)
        table->selectionModel()->select(library->Model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Read back from the window rather than taken from ids, because the table's order need not be
    // the order of storing.
    const std::vector<SoundId> chosen = library->SelectedIds();
    ASSERT_EQ(chosen.size(), 3u);
    QAction* add = nullptr;
    for (QAction* action : table->actions())
        if (action->text().startsWith(QStringLiteral("Add to List"))) add = action;
    ASSERT_NE(add, nullptr) << "the table's context menu offers Add to List";
    {
        // Queued before the trigger, since the modal dialog holds up trigger() until it is
        // answered.
        ModalDriver driver({AnswerList(QStringLiteral("Live"))});
        add->trigger();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    EXPECT_EQ(InList("Live"), chosen) << "in the table's order";
    EXPECT_TRUE(library->MessageText().contains(QStringLiteral("Live"))) << library->MessageText().toStdString();

    dlg->ShowMap();
    MapWindow* map = dlg->MapWin();
    // The map's sounds are read in the background; selecting on the canvas has to wait for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->Sounds().IsReady(); }, kWaitMs));
    // One already in the list stays where it is; the other is appended.
    map->Canvas()->Select({chosen.front(), [&] {
                               for (const SoundId id : ids)
                                   if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) return id;
                               // Not reached with five sounds and three chosen; it is here so that
                               // the lambda returns on every path.
                               return SoundId{0};
                           }()});
    // The canvas decides the order of its selection, and the expected list is built from that
    // order.
    const std::vector<SoundId> fromMap = map->Canvas()->Selected();
    {
        ModalDriver driver({AnswerList(QStringLiteral("Live"))});
        map->AddSelectedToList();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    // Three chosen sounds plus the one new from the map make four, the count shown as "Live (4)"
    // below.
    std::vector<SoundId> expected = chosen;
    for (const SoundId id : fromMap)
        if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
    EXPECT_EQ(InList("Live"), expected);

    ListsWindow* lists = OpenLists(QStringLiteral("Live"));
    EXPECT_EQ(lists->ListsView()->currentItem()->text(), QStringLiteral("Live (4)"));
    EXPECT_EQ(lists->Model()->Ids(), expected);
}

TEST_F(ListsTest, SoundsAreReorderedByKeysAndByADrop) {
    ASSERT_TRUE(Library().AddToList("Live", ids));
    ListsWindow* lists = OpenLists(QStringLiteral("Live"));
    QTableView* table = lists->Table();
    SelectRow(lists, 0);

    // Alt+Up and Alt+Down move the selection, and the selection follows.
    const struct {
        Qt::Key key;
        std::vector<SoundId> order;
    } keys[] = {
        {Qt::Key_Down, Order({1, 0, 2, 3, 4})},
        {Qt::Key_Down, Order({1, 2, 0, 3, 4})},
        {Qt::Key_Up, Order({1, 0, 2, 3, 4})},
        {Qt::Key_Up, Order({0, 1, 2, 3, 4})},
        {Qt::Key_Up, Order({0, 1, 2, 3, 4})},  // at the top already
    };
    // The steps build on each other: each starts from the order the one before left.
    for (const auto& step : keys) {
        QTest::keyClick(table, step.key, Qt::AltModifier);
        EXPECT_EQ(InList("Live"), step.order);
        EXPECT_EQ(lists->Model()->Ids(), step.order) << "the window shows the library's order";
        EXPECT_EQ(lists->SelectedIds(), std::vector<SoundId>{ids[0]});
    }
    // Two at once, down past the last: nothing moves.
    table->selectionModel()->select(lists->Model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Alpha in row 0 has room to move down but Echo in row 4 has none, so the selection stays put
    // as a whole.
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(InList("Live"), Order({0, 1, 2, 3, 4}));

    // Drops: Delta and Echo dragged to the top; Alpha dropped onto Charlie
    // goes before it; a drop past the end goes last.
    ListSoundsModel* model = lists->Model();
    // As in Qt's drop calls, `row` is the gap dropped into and `onto` is -1, or `row` is -1 and
    // `onto` is the row dropped on. Rows count in the order left by the drop before: after the
    // first, row 2 is Alpha and row 4 Charlie, so the second gives Delta, Echo, Bravo, Alpha,
    // Charlie.
    const struct {
        std::vector<int> rows;
        int row;
        int onto;
        std::vector<SoundId> order;
    } drops[] = {
        {{3, 4}, 0, -1, Order({3, 4, 0, 1, 2})},
        {{2}, -1, 4, Order({3, 4, 1, 0, 2})},
        {{0}, 5, -1, Order({4, 1, 0, 2, 3})},
    };
    for (const auto& drop : drops) {
        QModelIndexList dragged;
        for (const int row : drop.rows) dragged << model->index(row, ListSoundsModel::Name);
        // mimeData() returns a new object that the caller owns.
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        const QModelIndex parent = drop.onto < 0 ? QModelIndex() : model->index(drop.onto, ListSoundsModel::Name);
        EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, drop.row, 0, parent))
            << "the view must remove no rows of its own";
        EXPECT_EQ(InList("Live"), drop.order);
        EXPECT_EQ(model->Ids(), drop.order);
    }
}

TEST_F(ListsTest, DeleteTakesSoundsOutOfTheListAndKeepsThemInTheLibrary) {
    ASSERT_TRUE(Library().AddToList("Live", ids));
    ListsWindow* lists = OpenLists(QStringLiteral("Live"));
    const std::int64_t before = Library().Count({}).value();
    SelectRow(lists, 2);
    QTest::keyClick(lists->Table(), Qt::Key_Delete);
    // Charlie, at place 2, is gone, so from here row 2 of the table is Delta.
    EXPECT_EQ(InList("Live"), Order({0, 1, 3, 4}));
    EXPECT_EQ(Library().Count({}).value(), before);
    EXPECT_TRUE(Library().Get(ids[2]));
    EXPECT_EQ(lists->ListsView()->currentItem()->text(), QStringLiteral("Live (4)"));

    // Enter loads the sound; Ctrl+Enter loads and sends it.
    SelectRow(lists, 1);
    QTest::keyClick(lists->Table(), Qt::Key_Return);
    EXPECT_EQ(session->KeptId(), ids[1]);
    EXPECT_TRUE(synth.Sent().empty());
    SelectRow(lists, 2);
    QTest::keyClick(lists->Table(), Qt::Key_Return, Qt::ControlModifier);
    // Only the start of the name is compared, so whatever follows it in the sound's name does not
    // matter.
    EXPECT_EQ(session->Shown().Name().substr(0, 5), "Delta");
    EXPECT_FALSE(synth.Sent().empty());
}

TEST_F(ListsTest, ListsAreMadeAndDeletedOnlyOnceTheUserSaysYes) {
    ListsWindow* lists = OpenLists();
    // The blanks around the name are trimmed; the name of blanks alone further down trims to
    // nothing and is refused.
    ASSERT_TRUE(lists->MakeList(QStringLiteral("  Encore ")));
    EXPECT_EQ(lists->ChosenList(), QStringLiteral("Encore"));
    EXPECT_EQ(lists->ListsView()->currentItem()->text(), QStringLiteral("Encore (0)"));
    EXPECT_FALSE(lists->MakeList(QStringLiteral("  "))) << "a list needs a name";

    QPushButton* remove = nullptr;
    for (QPushButton* button : lists->findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Delete List"))) remove = button;
    ASSERT_NE(remove, nullptr);
    {
        ModalDriver driver({Answer(QMessageBox::No)});
        remove->click();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    // An empty list still gives a successful result and a deleted one a failed result, so the
    // result alone tells them apart.
    EXPECT_TRUE(Library().ListSounds("Encore"));
    {
        ModalDriver driver({Answer(QMessageBox::Yes)});
        remove->click();
        EXPECT_EQ(driver.Pending(), 0u);
    }
    EXPECT_FALSE(Library().ListSounds("Encore"));
    EXPECT_EQ(lists->ListsView()->count(), 0);
}

TEST_F(ListsTest, ExportWritesTheListInItsOrderByteForByte) {
    // An order unlike that of storing, so an export sorted by id would fail.
    ASSERT_TRUE(Library().AddToList("Live", Order({3, 0, 4})));
    ListsWindow* lists = OpenLists(QStringLiteral("Live"));
    const std::string path = folder / "live.syx";
    lists->ExportTo(QString::fromStdString(path));
    Bytes expected;
    for (const SoundId id : Order({3, 0, 4})) {
        // The file is the stored messages end to end, with nothing between them.
        const Bytes message = Library().Get(id)->message;
        expected.insert(expected.end(), message.begin(), message.end());
    }
    EXPECT_EQ(ReadBytes(path), expected) << lists->MessageText().toStdString();
}

// The list chosen in the window is the one Next and Previous step through;
// the status bar says where, and the stepped sound is marked in the window.
TEST_F(ListsTest, NextInTheMainWindowStepsThroughTheChosenList) {
    ASSERT_TRUE(Library().AddToList("Live", Order({2, 4})));
    ListsWindow* lists = OpenLists(QStringLiteral("Live"));
    EXPECT_EQ(core->Stepper().ListName(), "Live");
    // The main window has to be active again for its Alt+PageDown and Alt+PageUp to be delivered.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dlg.get(); }, kWaitMs));

    // Choosing a list does not step into it: the first Next lands on sound 1, Charlie, not on 2.
    QTest::keyClick(dlg.get(), Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(dlg->StatusText().toStdString(), "List Live: 1 of 2");
    EXPECT_EQ(session->Shown().Name().substr(0, 7), "Charlie");
    EXPECT_TRUE(lists->Model()->data(lists->Model()->index(0, ListSoundsModel::Name), Qt::FontRole).value<QFont>().bold());
    dlg->StepList(true);
    EXPECT_EQ(dlg->StatusText().toStdString(), "List Live: 2 of 2");
    // At the last sound Next stays where it is instead of wrapping round, so Previous then goes
    // from 2 to 1.
    dlg->StepList(true);
    EXPECT_EQ(dlg->StatusText().toStdString(), "List Live: 2 of 2, the end of the list");
    QTest::keyClick(dlg.get(), Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(dlg->StatusText().toStdString(), "List Live: 1 of 2");
}

// Without the Lists window: Next asks which list first, and the Lists
// window opened later shows the list chosen there.
TEST_F(ListsTest, NextWithNoListChosenAsksWhichList) {
    ASSERT_TRUE(Library().AddToList("Ballads", Order({1})));
    ASSERT_TRUE(Library().AddToList("Rock", Order({3, 0})));
    ModalDriver driver({[](QWidget* modal) {
        auto* chooser = qobject_cast<SoundChooser*>(modal);
        ASSERT_NE(chooser, nullptr);
        // Has to stop the step on a wrong count, since item(1) would be null in a shorter list.
        ASSERT_EQ(chooser->List()->count(), 2);
        EXPECT_EQ(chooser->List()->item(1)->text(), QStringLiteral("Rock (2)"));
        chooser->List()->setCurrentRow(1);
        chooser->accept();
    }});
    // One call both asks and steps: once Rock is accepted, its first sound, Delta, is shown.
    dlg->StepList(true);
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_EQ(dlg->StatusText().toStdString(), "List Rock: 1 of 2");
    EXPECT_EQ(session->Shown().Name().substr(0, 5), "Delta");

    // Opened without a name, so the choice can only come from the one made in the chooser.
    ListsWindow* lists = OpenLists();
    EXPECT_EQ(lists->ChosenList(), QStringLiteral("Rock"));
    EXPECT_EQ(lists->Model()->Ids(), Order({3, 0}));
}

}  // namespace
