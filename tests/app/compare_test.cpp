// Hearing the sound against another, in the windows: Compare's marks, the
// Differences list and its Revert Row, Ctrl+T's sends, and the Morph window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "WindowRig.h"
#include "DifferencesWindow.h"
#include "FakeSynth.h"
#include "Morph.h"
#include "MorphWindow.h"
#include "NL3Patch.h"
#include "ParamTable.h"
#include "PelorinDlg.h"
#include "RowNameLabel.h"
#include "RowSlider.h"
#include "SessionSettings.h"
#include "SoundSession.h"

namespace {

constexpr std::time_t kSomeTime = 1700000000;
const MorphSwitches kAllMorphs{};

class CompareTest : public WindowFixture {
protected:
    void SetUp() override {
        QSettings().clear();
        Start(std::nullopt);
    }
    void TearDown() override {
        Stop();
        QSettings().clear();
    }

    // Moves a row's slider by one step, as the Up key does.
    void Nudge(int row) {
        RowSlider* slider = dlg->Sliders()[static_cast<std::size_t>(row)];
        slider->setValue(slider->value() == slider->minimum() ? slider->minimum() + 1 : slider->value() - 1);
    }
    std::vector<int> MarkedRows() const {
        std::vector<int> rows;
        for (std::size_t i = 0; i < dlg->NameLabels().size(); ++i)
            if (dlg->NameLabels()[i]->Differs()) rows.push_back(static_cast<int>(i));
        return rows;
    }
    Bytes AsSent(const Sound& sound) const { return MessageBytes(SoundToSend(sound, NameOnSend::Rnd)); }

};

TEST_F(CompareTest, MarksFollowEditsAndRevertRowUndoes) {
    session->Randomize(kAllMorphs);
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_FALSE(dlg->DifferenceCount()->isVisibleTo(dlg.get()));

    Nudge(12);
    Nudge(40);
    EXPECT_EQ(MarkedRows(), (std::vector<int>{12, 40}));
    EXPECT_EQ(dlg->DifferenceCount()->text(), QStringLiteral("2 differ"));

    dlg->ShowDifferences();
    DifferencesWindow* differences = dlg->DifferencesWin();
    ASSERT_NE(differences, nullptr);
    QTreeWidget* list = differences->List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* second = list->topLevelItem(1);
    EXPECT_EQ(second->text(0).toStdString(), nl3::RowLabel(40));
    EXPECT_EQ(second->text(1).toInt(), session->Reference().Value(40));
    EXPECT_EQ(second->text(2).toInt(), session->Shown().Value(40));

    // Revert Row on the second: the slider goes back, its mark goes.
    second->setSelected(true);
    QTest::mouseClick(differences->RevertButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->Sliders()[40]->value(), session->Reference().Value(40));
    EXPECT_EQ(MarkedRows(), (std::vector<int>{12}));
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(dlg->DifferenceCount()->text(), QStringLiteral("1 differ"));

    // Undone like any edit.
    session->UndoStack().undo();
    EXPECT_EQ(MarkedRows(), (std::vector<int>{12, 40}));
    EXPECT_EQ(list->topLevelItemCount(), 2);

    // A new draw is its own reference: nothing differs.
    session->Randomize(kAllMorphs);
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// The keyboard in the list: with nothing selected, Down selects the first
// row (not the second, past the row the list made current on its focus),
// the next Down the one after it, and Delete reverts it.
TEST_F(CompareTest, DownSelectsTheFirstDifferenceFirst) {
    session->Randomize(kAllMorphs);
    Nudge(12);
    Nudge(40);
    dlg->ShowDifferences();
    DifferencesWindow* differences = dlg->DifferencesWin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(differences));
    QTreeWidget* list = differences->List();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(MarkedRows(), (std::vector<int>{12}));
}

TEST_F(CompareTest, CtrlTPutsTheReferenceThenTheSoundOnTheSynth) {
    session->Randomize(kAllMorphs);
    Nudge(12);
    const Sound reference = session->Reference();
    synth.Forget();
    QTest::keyClick(dlg.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(synth.Sent().back(), AsSent(reference));
    EXPECT_TRUE(dlg->StatusText().contains(QStringLiteral("reference"))) << dlg->StatusText().toStdString();

    QTest::keyClick(dlg.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(synth.Sent().size(), 2u);
    EXPECT_EQ(synth.Sent().back(), AsSent(session->Shown()));
    EXPECT_TRUE(dlg->StatusText().startsWith(QStringLiteral("Your sound is on the synth")));
    // The window still shows the edited sound.
    EXPECT_EQ(MarkedRows(), (std::vector<int>{12}));

    synth.FailSends(MidiFault::PortGone);
    QTest::keyClick(dlg.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(dlg->StatusShowsFailure());
}

// A is "the shown sound" only while the main window shows it; after that
// the label says where it came from, and B from the history never claims a
// place in it that later sounds have moved.
TEST_F(CompareTest, MorphLabelsSayWhatTheSoundsAreNow) {
    session->Randomize(kAllMorphs);
    session->Randomize(kAllMorphs);
    dlg->ShowMorph();
    MorphWindow* window = dlg->MorphWin();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->AText().endsWith(QStringLiteral("\u2014 the shown sound"))) << window->AText().toStdString();
    EXPECT_TRUE(window->BText().contains(QStringLiteral("\u2014 from the history at "))) << window->BText().toStdString();

    session->Randomize(kAllMorphs);
    EXPECT_TRUE(window->AText().contains(QStringLiteral("\u2014 shown in the main window at ")))
        << window->AText().toStdString();
    session->UndoStack().undo();
    EXPECT_TRUE(window->AText().endsWith(QStringLiteral("\u2014 the shown sound"))) << "shown again";
}

// The Morph window: keys move the slider by 1 % and 10 %, the synth
// follows at the cable's pace, and Use shows the morph in the main window.
TEST_F(CompareTest, MorphWindowFollowsTheKeysAndUseShowsTheMorph) {
    session->Randomize(kAllMorphs);
    const Sound b = session->Shown();
    session->Randomize(kAllMorphs);
    const Sound a = session->Shown();

    QTest::keyClick(dlg.get(), Qt::Key_J, Qt::ControlModifier);
    MorphWindow* window = dlg->MorphWin();
    ASSERT_NE(window, nullptr);
    // A starts as the shown sound, B as the one before it.
    EXPECT_TRUE(window->AText().startsWith(QString::fromStdString(a.Name()).trimmed()));
    EXPECT_TRUE(window->BText().startsWith(QString::fromStdString(b.Name()).trimmed()));

    synth.Forget();
    QSlider* slider = window->Slider();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 1);
    ASSERT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(synth.Sent().back(), AsSent(*Morph(a, b, 1)));
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 21);
    EXPECT_EQ(synth.Sent().size(), 1u);
    synth.Advance(session->UntilCableFree());
    QTRY_COMPARE_WITH_TIMEOUT(synth.Sent().size(), std::size_t{2}, 2000);
    EXPECT_EQ(synth.Sent().back(), AsSent(*Morph(a, b, 21)));
    EXPECT_EQ(window->StatusText(), QStringLiteral("MORPH 21 is on the synth"));

    QTest::keyClick(slider, Qt::Key_Return);
    EXPECT_EQ(session->Shown(), *Morph(a, b, 21));
    EXPECT_EQ(dlg->Sliders()[30]->value(), Morph(a, b, 21)->Value(30));
    session->UndoStack().undo();
    EXPECT_EQ(session->Shown(), a);
}

}  // namespace
