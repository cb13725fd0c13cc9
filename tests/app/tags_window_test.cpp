// Tags and categories in the Library window: the editor over a selection,
// the browser's filters with the other filters, tags written by pelorin-cli
// while the window is open, suggested categories, and features that are
// shown but never edited.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "LibraryModel.h"
#include "LibraryTestSupport.h"
#include "LibraryWindow.h"
#include "Process.h"
#include "TagBrowser.h"
#include "TagEditor.h"
#include "WindowRig.h"

namespace {

// Upper limit for the polled waits. qWaitFor returns as soon as its condition holds, so a generous
// limit costs time only in a test that fails.
constexpr int kWaitMs = 10000;

// Fixture with a library file in a temporary folder. GoogleTest builds a new fixture object for
// each test, so no test sees the sounds or tags of another. Sounds are kept and tagged straight
// through Library(), then looked at through the window's model, its browser and its editor.
class TagsWindow : public WindowFixture {
protected:
    // The library is a file on disk, not just an object in this process, so that the command line
    // program can be given the same path and write to it.
    void SetUp() override { Start(folder / "library.sqlite"); }

    // Keeps a sound under its name; the variant gives it other values.
    SoundId Keep(const std::string& name, std::size_t variant = 0, OriginKind kind = OriginKind::Received) {
        // The bank path is only recorded as the sound's origin. This helper writes no file there.
        Origin origin;
        origin.kind = kind;
        if (kind == OriginKind::Imported) origin.path = (folder / "bank.syx").string();
        const LibraryResult<Stored> kept = Library().Keep(SoundNamed(name, variant), origin, false);
        EXPECT_TRUE(kept) << kept.error().message;
        // ASSERT macros need a void function, so a failure is reported with EXPECT above and 0
        // stands in for the id.
        return kept ? kept->id : 0;
    }

    // Shows the window and waits until it is on screen. Call it before Model(), RowOf(), Cell(),
    // Select() or Names(): they reach through dlg->LibraryWin() without a check for null.
    LibraryWindow* Window() {
        dlg->ShowLibrary();
        LibraryWindow* window = dlg->LibraryWin();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    LibraryModel* Model() { return dlg->LibraryWin()->Model(); }

    // The model loads its rows in portions and RowOf gives a negative number for a sound that is
    // not loaded. So portions are fetched until the sound turns up or nothing is left, and a
    // negative result then means that the list as filtered does not hold it.
    int RowOf(SoundId id) {
        LibraryModel* model = Model();
        while (model->RowOf(id) < 0 && model->canFetchMore({})) model->fetchMore({});
        return model->RowOf(id);
    }

    // The text of one cell. A sound without a row gives "(not listed)" rather than an empty
    // string, so that a missing row cannot pass for an empty cell. In a polled condition that text
    // simply fails to match and the poll goes on.
    QString Cell(SoundId id, int column, int role = Qt::DisplayRole) {
        const int row = RowOf(id);
        return row < 0 ? QStringLiteral("(not listed)") : Model()->index(row, column).data(role).toString();
    }

    // Replaces the selection by these sounds. It is cleared first because Select adds to what is
    // there, and Rows widens the index in column 0 to the whole row, as a user's click on a row
    // would.
    void Select(const std::vector<SoundId>& ids) {
        QItemSelectionModel* selection = dlg->LibraryWin()->Table()->selectionModel();
        selection->clearSelection();
        for (const SoundId id : ids)
            selection->select(Model()->index(RowOf(id), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The names of the sounds that pass the present filters. The remaining portions are fetched
    // first, else a long list would look shorter than it is, and sorting frees the tests from the
    // order the table uses.
    std::vector<std::string> Names() {
        LibraryModel* model = Model();
        while (model->canFetchMore({})) model->fetchMore({});
        std::vector<std::string> names;
        for (int row = 0; row < model->rowCount(); ++row) names.push_back(model->Row(row).name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Reads the library itself and not the model, so that a test can tell what is stored from what
    // the window displays.
    SoundLabels LabelsOf(SoundId id) { return Library().Labels(id).value(); }

    // The editor the window's key opened for the selection; the window is
    // made active first, as the keys work only there.
    TagEditor* OpenEditor(LibraryWindow* window) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, kWaitMs));
        window->Table()->setFocus();
        QTest::keyClick(window->Table(), Qt::Key_G, Qt::ControlModifier);
        // The result is null when the editor does not open in time, so callers assert on it before
        // they use it.
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->Editor() != nullptr; }, kWaitMs));
        return window->Editor();
    }

    // An item's text carries more than the tag, such as "1 of 3", so it is found by its start.
    // Both no match and several matches give null: a tag that is the start of another one cannot
    // be told apart this way.
    QListWidgetItem* Listed(TagEditor* editor, const QString& start) {
        const QList<QListWidgetItem*> found = editor->List()->findItems(start, Qt::MatchStartsWith);
        return found.size() == 1 ? found.front() : nullptr;
    }

    // The action of the table's context menu, or of its Set Category menu.
    QAction* MenuAction(const QString& text) {
        // Looks at the table's own actions and one level of submenus below them. An entry's own
        // text is compared before its submenu is entered, so "Set Category" finds the menu's
        // action and "Lead" an entry inside it.
        for (QAction* a : dlg->LibraryWin()->Table()->actions()) {
            if (a->text() == text) return a;
            if (a->menu() != nullptr)
                for (QAction* sub : a->menu()->actions())
                    if (sub->text() == text) return sub;
        }
        return nullptr;
    }

    TempDir folder;
};

TEST_F(TagsWindow, TheEditorTagsManySelectedSoundsAsOneStep) {
    const SoundId a = Keep("Alpha", 0), b = Keep("Beta", 1), c = Keep("Gamma", 2), untouched = Keep("Delta", 3);
    // Tagged through the library directly, which leaves the undo stack alone: the test still
    // expects 0 steps after the editor has been open.
    ASSERT_TRUE(Library().Tag({a}, {"warm"}, {}));
    ASSERT_TRUE(Library().Tag({untouched}, {"old"}, {}));
    LibraryWindow* window = Window();
    Select({a, b, c});

    TagEditor* editor = OpenEditor(window);
    ASSERT_NE(editor, nullptr);
    // "warm" is on one of the three: half-checked, with how many have it.
    QListWidgetItem* warm = Listed(editor, QStringLiteral("warm"));
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(warm->text().contains(QStringLiteral("1 of 3"))) << warm->text().toStdString();
    // Typing completes from every tag of the library, the unselected sound's too.
    const QAbstractItemModel* completions = editor->Entry()->completer()->model();
    EXPECT_FALSE(completions->match(completions->index(0, 0), Qt::DisplayRole, QStringLiteral("old")).isEmpty());

    QTest::keyClicks(editor->Entry(), QStringLiteral("Dark"));
    QTest::keyClick(editor->Entry(), Qt::Key_Return);
    ASSERT_NE(Listed(editor, QStringLiteral("Dark")), nullptr);
    EXPECT_EQ(session->UndoStack().count(), 0) << "Enter after a typed tag only adds it to the list";
    // Takes the half-checked tag to checked, which means "on all three": Beta and Gamma gain
    // "warm" and Alpha keeps it. An item left half-checked would state no such wish.
    warm->setCheckState(Qt::Checked);
    QTest::mouseClick(editor->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->Editor() == nullptr; }, kWaitMs));

    for (const SoundId id : {a, b, c})
        EXPECT_EQ(LabelsOf(id).tags, (std::vector<std::string>{"Dark", "warm"})) << "sound " << id;
    EXPECT_EQ(LabelsOf(untouched).tags, std::vector<std::string>{"old"});
    // Only the start is compared, because the sound's features follow its tags in the same cell.
    EXPECT_TRUE(Cell(b, LibraryModel::TagsColumn).startsWith(QStringLiteral("Dark, warm")))
        << Cell(b, LibraryModel::TagsColumn).toStdString();

    // One step for the three, and its undo puts back what each had.
    EXPECT_EQ(session->UndoStack().undoText(), QStringLiteral("Tag 3 Sounds"));
    session->UndoStack().undo();
    // Alpha had "warm" before the step and keeps it, while Beta and Gamma lose it. An undo that
    // merely removed the two applied tags from the three sounds would fail here.
    EXPECT_EQ(LabelsOf(a).tags, std::vector<std::string>{"warm"});
    EXPECT_TRUE(LabelsOf(b).tags.empty());
    EXPECT_TRUE(LabelsOf(c).tags.empty());
    // Redone so that the three sounds carry both tags again for the second half, which takes one
    // away.
    session->UndoStack().redo();
    EXPECT_EQ(LabelsOf(c).tags, (std::vector<std::string>{"Dark", "warm"}));

    // Unchecking takes a tag away from every selected sound.
    Select({a, b});
    // The first editor is gone after Apply, so the pointer must be fetched anew.
    editor = OpenEditor(window);
    ASSERT_NE(editor, nullptr);
    QListWidgetItem* dark = Listed(editor, QStringLiteral("Dark"));
    ASSERT_NE(dark, nullptr);
    // Both selected sounds have "Dark", hence fully checked and not half-checked as "warm" was
    // before.
    EXPECT_EQ(dark->checkState(), Qt::Checked);
    dark->setCheckState(Qt::Unchecked);
    QTest::mouseClick(editor->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->Editor() == nullptr; }, kWaitMs));
    EXPECT_EQ(LabelsOf(a).tags, std::vector<std::string>{"warm"});
    // Gamma was left out of the second selection and so keeps the tag.
    EXPECT_EQ(LabelsOf(c).tags, (std::vector<std::string>{"Dark", "warm"}));
}

// The filters narrow one another: a sound is listed if it has all checked tags, its name contains
// the search text whatever the case, and it is starred when the box asks for that. The five sounds
// are chosen so that leaving out one of these conditions changes the result of some case.
TEST_F(TagsWindow, CheckedLabelsFilterWithTheSearchAndTheStarredBox) {
    struct Sound {
        const char* name;
        std::vector<std::string> tags;
        bool starred;
    };
    const Sound sounds[] = {{"Alpha", {"bright", "fat"}, true},
                            {"Beta Pad", {"bright", "fat"}, false},
                            {"Gamma Pad", {"bright"}, true},
                            {"Delta", {"fat"}, true},
                            {"Epsilon", {}, true}};
    std::size_t variant = 0;
    for (const Sound& s : sounds) {
        const SoundId id = Keep(s.name, variant++);
        // Epsilon has no tags and is there for the last case, where no label is checked and the
        // star alone decides.
        if (!s.tags.empty()) {
            ASSERT_TRUE(Library().Tag({id}, s.tags, {}));
        }
        if (s.starred) {
            ASSERT_TRUE(Library().SetStarred({id}, true));
        }
    }
    LibraryWindow* window = Window();
    TagBrowser* browser = window->Browser();
    // The browser's counts may arrive after the window is shown, so they are waited for. "bright"
    // is on Alpha, Beta Pad and Gamma Pad, "fat" on Alpha, Beta Pad and Delta: three each.
    ASSERT_TRUE(QTest::qWaitFor([browser] { return browser->CountOf(LabelKind::Tag, "bright") == 3; }, kWaitMs));
    ASSERT_EQ(browser->CountOf(LabelKind::Tag, "fat"), 3);

    struct Case {
        std::vector<std::string> checked;
        const char* search;
        bool starredOnly;
        std::vector<std::string> listed;
    };
    // Traced for "bright", "fat" and "pad": Alpha and Beta Pad have both tags, and of these Beta
    // Pad has "pad" in its name. With the starred box on as well nothing is left, since Beta Pad
    // has no star.
    const Case cases[] = {
        {{"bright"}, "", false, {"Alpha", "Beta Pad", "Gamma Pad"}},
        {{"bright", "fat"}, "", false, {"Alpha", "Beta Pad"}},
        {{"bright", "fat"}, "", true, {"Alpha"}},
        {{"bright", "fat"}, "pad", false, {"Beta Pad"}},
        {{"bright"}, "pad", true, {"Gamma Pad"}},
        {{"fat"}, "", true, {"Alpha", "Delta"}},
        {{"bright", "fat"}, "pad", true, {}},
        {{}, "", true, {"Alpha", "Delta", "Epsilon", "Gamma Pad"}},
    };
    for (const Case& c : cases) {
        // The checks of the previous case are still set in the same window, so both tags are
        // cleared before this case's own are checked.
        for (const char* tag : {"bright", "fat"}) browser->SetChecked(LabelKind::Tag, tag, false);
        for (const std::string& tag : c.checked) browser->SetChecked(LabelKind::Tag, tag, true);
        window->SearchBox()->setText(QString::fromUtf8(c.search));
        window->StarredBox()->setChecked(c.starredOnly);
        EXPECT_EQ(Names(), c.listed) << "search \"" << c.search << "\", starred only " << c.starredOnly << ", "
                                     << c.checked.size() << " labels checked";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Singular for exactly one sound. An empty result reads "0 sounds". The text is
                // polled, while the list above is compared at once.
                return window->CountText() == (c.listed.size() == 1 ? QStringLiteral("1 sound")
                                                                    : QStringLiteral("%1 sounds").arg(c.listed.size()));
            },
            kWaitMs))
            << window->CountText().toStdString();
    }
}

TEST_F(TagsWindow, ATagWrittenByTheCommandLineReachesTheBrowserAndTheColumn) {
    const SoundId id = Keep("Alpha");
    Keep("Beta", 1);
    LibraryWindow* window = Window();
    // A tag that no sound has is not listed at all and gives nullopt. That differs from the count
    // of 0 which a still checked label shows further down.
    ASSERT_EQ(window->Browser()->CountOf(LabelKind::Tag, "live"), std::nullopt);

    // A separate process writes to the same file while the window is open. Nothing below tells the
    // window to reload, so it has to notice the change by itself, and the checks therefore poll.
    const Result tagged = RunCommand({PELORIN_CLI, "library", "tag", std::to_string(id), "--add", "live", "--library",
                                      (folder / "library.sqlite").string()},
                                     folder);
    ASSERT_EQ(tagged.code, 0) << tagged.err;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Browser()->CountOf(LabelKind::Tag, "live") == 1; }, kWaitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Cell(id, LibraryModel::TagsColumn).startsWith(QStringLiteral("live")); }, kWaitMs))
        << Cell(id, LibraryModel::TagsColumn).toStdString();

    // A label checked in the browser stays checked, and listed, when the
    // other program takes its last sound away: it can still be unchecked.
    window->Browser()->SetChecked(LabelKind::Tag, "live", true);
    // With the filter set Beta drops out, which shows that the checked label is in force before
    // the tag is removed.
    EXPECT_EQ(Names(), std::vector<std::string>{"Alpha"});
    const Result untagged = RunCommand({PELORIN_CLI, "library", "tag", std::to_string(id), "--remove", "live",
                                        "--library", (folder / "library.sqlite").string()},
                                       folder);
    ASSERT_EQ(untagged.code, 0) << untagged.err;
    // The counts may be read before the list is: both catch up.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->Browser()->CountOf(LabelKind::Tag, "live") == 0 && Names().empty(); }, kWaitMs));
    EXPECT_EQ(window->Browser()->Checked(), std::vector<std::string>{"live"});
}

TEST_F(TagsWindow, ASuggestedCategoryIsShownAsOneUntilAccepted) {
    // A name given by a person says what the sound is.
    const SoundId bass = Keep("Fat Bass", 0, OriginKind::Imported);
    // Nothing is suggested for this one. It is the counterpart for which the menu must not offer
    // to accept.
    const SoundId plain = Keep("Alpha", 1);
    LibraryWindow* window = Window();

    // The question mark and the italic font below set a suggestion apart from a stored category,
    // which reads plain "Bass" after it is accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(bass, LibraryModel::CategoryColumn) == "Bass?"; }, kWaitMs))
        << Cell(bass, LibraryModel::CategoryColumn).toStdString();
    const int row = RowOf(bass);
    EXPECT_TRUE(Model()->index(row, LibraryModel::CategoryColumn).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(Cell(bass, LibraryModel::CategoryColumn, Qt::ToolTipRole).startsWith(QStringLiteral("Suggested")));
    EXPECT_EQ(LabelsOf(bass).category, "") << "a suggestion is never stored by showing it";
    // The browser counts stored categories, so a mere suggestion adds no label there.
    EXPECT_EQ(window->Browser()->CountOf(LabelKind::Category, "Bass"), std::nullopt);

    // The menu offers to accept only where there is something to accept.
    QAction* accept = MenuAction(QStringLiteral("Accept Suggestion"));
    ASSERT_NE(accept, nullptr);
    QMenu* categories = MenuAction(QStringLiteral("Set Category"))->menu();
    ASSERT_NE(categories, nullptr);
    Select({plain});
    // The menu is not opened on screen, so its signal is sent by hand. The action's enabled state
    // is brought up to date on that signal and has to follow each new selection.
    emit categories->aboutToShow();
    EXPECT_FALSE(accept->isEnabled());
    // One sound with a suggestion among the selected is enough to enable the action. Accepting
    // then gives Fat Bass its category and leaves Alpha without one.
    Select({plain, bass});
    emit categories->aboutToShow();
    EXPECT_TRUE(accept->isEnabled());
    accept->trigger();
    EXPECT_EQ(LabelsOf(bass).category, "Bass");
    EXPECT_EQ(LabelsOf(plain).category, "");
    EXPECT_EQ(Cell(bass, LibraryModel::CategoryColumn), "Bass");
    EXPECT_FALSE(Model()->index(RowOf(bass), LibraryModel::CategoryColumn).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Browser()->CountOf(LabelKind::Category, "Bass") == 1; }, kWaitMs));

    // A category given from the menu, and None, which takes it away.
    Select({plain});
    MenuAction(QStringLiteral("Lead"))->trigger();
    EXPECT_EQ(LabelsOf(plain).category, "Lead");
    Select({bass});
    MenuAction(QStringLiteral("None"))->trigger();
    EXPECT_EQ(LabelsOf(bass).category, "");
    // Taking a category away is an undo step as well, so undo brings back the accepted "Bass".
    session->UndoStack().undo();
    EXPECT_EQ(LabelsOf(bass).category, "Bass");
}

TEST_F(TagsWindow, FeaturesAreShownButNeverEdited) {
    const SoundId id = Keep("Alpha");
    const std::vector<std::string> features = LabelsOf(id).features;
    ASSERT_FALSE(features.empty()) << "the fixture's sound should have a feature";
    // The expected text is built from what the library reports, so the test does not depend on
    // which features the fixture's sound happens to have.
    QStringList expected;
    for (const std::string& f : features) expected << QString::fromStdString(f);
    LibraryWindow* window = Window();

    // After the tags, as the values say them; the browser lists them apart.
    ASSERT_TRUE(Library().Tag({id}, {"keep"}, {}));
    EXPECT_EQ(Cell(id, LibraryModel::TagsColumn), QStringLiteral("keep, ") + expected.join(QStringLiteral(", ")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Browser()->CountOf(LabelKind::Feature, features.front()) == 1; },
                                kWaitMs));
    const QModelIndex cell = Model()->index(RowOf(id), LibraryModel::TagsColumn);
    // Both ways in are closed: without the flag the view opens no editor in the cell, and setData
    // refuses a caller that writes to the model directly.
    EXPECT_FALSE(Model()->flags(cell).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(Model()->setData(cell, QStringLiteral("keep"), Qt::EditRole));

    // The editor shows them apart, and a feature typed as a tag is refused
    // with the library's reason; the dialog stays for the user to fix it.
    Select({id});
    // Counted just before the editor opens, so that the refused change can be shown to have added
    // nothing.
    const int steps = session->UndoStack().count();
    TagEditor* editor = OpenEditor(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FeaturesText(), expected.join(QStringLiteral(", ")));
    EXPECT_EQ(Listed(editor, QString::fromStdString(features.front())), nullptr);
    // Typed without Return: Apply also takes the text still standing in the entry, and that is how
    // the refusal comes about.
    QTest::keyClicks(editor->Entry(), QString::fromStdString(features.front()));
    QTest::mouseClick(editor->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->MessageText().contains(QStringLiteral("is a feature"))) << editor->MessageText().toStdString();
    EXPECT_EQ(LabelsOf(id).tags, std::vector<std::string>{"keep"});
    EXPECT_EQ(session->UndoStack().count(), steps) << "a refused change leaves no step";
    // The refusal left the dialog open, so the test closes it itself.
    editor->reject();
}

}  // namespace
