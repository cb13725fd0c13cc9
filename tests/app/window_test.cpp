/*
 * Drives the main window offscreen against a fake synthesizer and compares what the user sees,
 * what the session holds and what goes out as MIDI. A click on a control, found by its id, runs
 * through the window and the session to the synth's list of sent messages, which the tests decode
 * and hold against the sliders, labels and name box. The synth's answer must be set before the
 * click that asks for it. Parameterised fixtures repeat the layout, bad dump and scrolling tests
 * over tables. The others cover undo, keyboard use, locks, status texts, the envelope panel and
 * the menus.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QScrollBar>
#include <QTableWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "WindowRig.h"
#include "ElidedLabel.h"
#include "EnvelopePanel.h"
#include "EvolveWindow.h"
#include "FakeSynth.h"
#include "MidiMonitorWindow.h"
#include "SysExText.h"
#include "PanicSequence.h"
#include "NL3Patch.h"
#include "NameEdit.h"
#include "PanicButton.h"
#include "PelorinDlg.h"
#include "PicturePaint.h"
#include "SessionSettings.h"
#include "SoundSession.h"
#include "RowSlider.h"
#include "RandomSounds.h"

using namespace std::chrono_literals;

namespace {

// A fixed time makes RandomSound give the same sound in each run. The checksums quoted in
// kBadDumps rest on that.
constexpr std::time_t kSomeTime = 1700000000;
// The last row holds the checksum, which every encoding computes anew.
constexpr int kChecksumRow = NL3Patch::kParamCount - 1;

// The sound the fake synth holds: random values under a 16-character name set
// on the synth itself (the name is outside the checksum).
Bytes SynthSound() {
    Sound sound = RandomSound(kSomeTime, "24/05/17");
    Bytes message = Build(sound);
    // Written over the finished message, because the window's own names end in "RND" and keep at
    // most 12 typed characters, while a synth can hold a name that uses all 16.
    std::memcpy(message.data() + NL3Patch::kNameOffset, "Synth Lead Sound", NL3Patch::kNameLength);
    return message;
}

// Finds a row by its name, so that tests need not know its number. An unknown name is reported as
// a failure, and row 0 is returned so that the caller can still index with it.
int RowIndex(const char* name) {
    for (int i = 0; i < nl3::kParamCount; ++i)
        if (std::strcmp(nl3::kRows[static_cast<std::size_t>(i)].name, name) == 0) return i;
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// Both overloads give a plain vector, so a decoded patch can be compared with a Sound, and a copy
// taken before a command can be compared with the state after it.
std::vector<std::int32_t> ValuesOf(NL3Patch& patch) {
    std::vector<std::int32_t> values;
    for (int i = 0; i < patch.GetParamCount(); ++i) values.push_back(*patch.GetParam(i)->value);
    return values;
}

std::vector<std::int32_t> ValuesOf(const Sound& sound) { return {sound.Values().begin(), sound.Values().end()}; }

// A wheel turn as the window system delivers it: to the widget under the
// mouse, then up through its parents until one takes it. (QApplication does
// this only for events that come from the platform, which a test cannot make.)
void Wheel(QWidget* target, int delta) {
    // A position in the coordinates of the widget being tried, so it is shifted by pos() on the
    // way to each parent.
    QPointF at(5, 5);
    for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        // The vertical angle carries the turn, 120 being one notch of an ordinary wheel and
        // negative values scrolling down. The pixel distance stays empty, as with a mouse that has
        // no fine scrolling.
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
        // Ends at the first widget that accepts the event, and at the window in any case, so a
        // wheel turn does not pass on to another window.
        if (event.isAccepted() || w->isWindow()) return;
        at += w->pos();
    }
}

// Types text the way a keyboard delivers it, including keys that QTest's
// ASCII table lacks.
void Type(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        // The character travels as the event's text with no key code, which is how a letter
        // without a Qt key constant reaches a line edit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Fixture for the main window without a library file. Its helpers find controls by their template
// id and rows by number. The controls are real widgets, so a click or a changed value takes the
// same path as the user's.
class WindowTest : public WindowFixture {
protected:
    void SetUp() override { Start(std::nullopt); }

    template <class T>
    T* Item(int id) {
        // A control of another class gives null just as a missing one does, so a wrong type is
        // reported here with the id.
        auto* item = qobject_cast<T*>(dlg->GetDlgItem(id));
        EXPECT_NE(item, nullptr) << "control " << id;
        return item;
    }
    const Sound& Shown() const { return session->Shown(); }
    void Click(int id) { QTest::mouseClick(Item<QAbstractButton>(id), Qt::LeftButton); }
    NameEdit* NameBox() { return Item<NameEdit>(PelorinDlg::IDC_NAME); }
    // The label is looked up through its slider, so this reads the text the window ties to that
    // very row.
    QString ValueText(int row) { return dlg->ValueLabel(dlg->Sliders()[static_cast<std::size_t>(row)])->text(); }
    RowSlider* Slider(int row) { return dlg->Sliders()[static_cast<std::size_t>(row)]; }

    // The patch that a sent message carries.
    std::unique_ptr<NL3Patch> Decoded(const Bytes& message) {
        auto decoded = std::make_unique<NL3Patch>();
        EXPECT_TRUE(decoded->Decode(message.data(), message.size(), true));
        return decoded;
    }

};

TEST_F(WindowTest, StartsReadyForUse) {
    // Outer sizes: the frame counts in (the offscreen platform draws one of
    // 2 pixels a side). The menu bar sits above the template's area, which
    // keeps the template's size.
    const QSize frame = dlg->frameGeometry().size() - dlg->size();
    const QSize menu(0, dlg->MenuBar()->height());
    EXPECT_EQ(dlg->TemplateArea()->geometry(), QRect(QPoint(0, menu.height()), dlg->size() - menu));
    EXPECT_EQ(dlg->frameGeometry().size() - menu, QSize(752, 702));
    // minimumSize() leaves the frame out. Adding the frame and taking off the menu bar gives the
    // template's own minimum, 700 x 600.
    EXPECT_EQ(dlg->minimumSize() + frame - menu, QSize(700, 600));
    EXPECT_EQ(dlg->windowTitle(), "Pelorin");
    EXPECT_EQ(dlg->focusWidget(), dlg->GetDlgItem(PelorinDlg::IDC_QUIT));
    for (const int id : {PelorinDlg::IDC_VELOCITY_MORPH, PelorinDlg::IDC_KEYBOARD_MORPH, PelorinDlg::IDC_ATOUCH_MORPH,
                         PelorinDlg::IDC_WHEEL_MORPH})
        EXPECT_TRUE(dlg->IsDlgButtonChecked(id)) << id;
    EXPECT_EQ(NameBox()->text(), "");

    // Quit, a push button, holds the focus and with it the Enter key; the
    // default returns to 1007 as soon as the focus leaves the push buttons.
    auto* randomizeSend = Item<QPushButton>(PelorinDlg::IDC_RANDOMIZE_SEND);
    EXPECT_TRUE(Item<QPushButton>(PelorinDlg::IDC_QUIT)->isDefault());
    NameBox()->setFocus();
    EXPECT_TRUE(randomizeSend->isDefault());
    EXPECT_EQ(randomizeSend->text(), "Randomize\n&&\nSend");

    auto* panic = Item<PanicButton>(PelorinDlg::IDC_PANIC);
    EXPECT_EQ(panic->size(), QSize(50, 49));
    EXPECT_EQ(panic->toolTip(), "Panic!");
    EXPECT_FALSE(dlg->windowIcon().isNull());

    // Four controls a row, the rows anchored at the pane's template corner.
    const QPoint origin = dlg->RowOrigin();
    EXPECT_EQ(dlg->RowControls().size(), 4u * 234u);
    // The height follows from the last row: 5 above the first, 25 for each of the 233 rows before
    // it, 20 for the slider and 30 below make 5 + 5825 + 20 + 30 = 5880.
    EXPECT_EQ(dlg->ContentHeight(), origin.y() + 5880);
    const RowSlider* last = Slider(233);
    EXPECT_EQ(last->geometry(), QRect(origin.x() + 210, origin.y() + 5 + 25 * 233, 150, 20));
    EXPECT_EQ(last->geometry().bottom() + 1, dlg->ContentHeight() - 30);
    // With ClickFocus neither the wheel nor Qt's ordinary tab chain can give a slider the focus.
    // Tab enters the list by a way of its own, shown in the next test.
    EXPECT_EQ(last->focusPolicy(), Qt::ClickFocus);

    EXPECT_EQ(dlg->StatusText(), "");
    // The status is empty at first, and a timer that fires once after a second fills in "Ready".
    EXPECT_TRUE(dlg->StatusTimer().isActive());
    EXPECT_TRUE(dlg->StatusTimer().isSingleShot());
    EXPECT_EQ(dlg->StatusTimer().interval(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(dlg->StatusText(), QString("Ready"), 3000);
}

// The template's controls in the template's order; after them the list
// (entered at its first visible row) and the Vary group, then round again.
TEST_F(WindowTest, TabFollowsTheTemplateOrderThenTheList) {
    // The focus starts on Quit. The loop checks a control before it presses Tab, so the last Tab,
    // sent from Panic, is the one that enters the list.
    const int order[] = {PelorinDlg::IDC_QUIT,           PelorinDlg::IDC_SEND,           PelorinDlg::IDC_RECEIVE,
                         PelorinDlg::IDC_RANDOMIZE,      PelorinDlg::IDC_RANDOMIZE_SEND, PelorinDlg::IDC_NAME,
                         PelorinDlg::IDC_VELOCITY_MORPH, PelorinDlg::IDC_KEYBOARD_MORPH, PelorinDlg::IDC_ATOUCH_MORPH,
                         PelorinDlg::IDC_WHEEL_MORPH,    PelorinDlg::IDC_PANIC};
    for (const int id : order) {
        EXPECT_EQ(QApplication::focusWidget(), dlg->GetDlgItem(id)) << "expected " << id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), Slider(0));
    // A single Tab leaves the list again, whatever its length. Otherwise a keyboard user would
    // have to pass 234 sliders to reach the Vary group.
    const std::vector<QWidget*> after{dlg->VaryAmount(), dlg->findChild<QPushButton*>("varyButton"),
                                      dlg->findChild<QPushButton*>("varySendButton"),
                                      dlg->GetDlgItem(PelorinDlg::IDC_QUIT)};
    for (QWidget* next : after) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << QApplication::focusWidget()->metaObject()->className();
    }
}

TEST_F(WindowTest, RowsShowThePatch) {
    // The first row, one in the middle and the last.
    for (const int row : {0, 100, 233}) {
        const nl3::RowDef& p = nl3::kRows[static_cast<std::size_t>(row)];
        EXPECT_EQ(Slider(row)->minimum(), p.minValue);
        EXPECT_EQ(Slider(row)->maximum(), p.maxValue);
        EXPECT_EQ(Slider(row)->Centre(), p.centre);
        EXPECT_EQ(Slider(row)->value(), Shown().Value(row));
        EXPECT_EQ(ValueText(row), QString::number(Shown().Value(row)));
    }
}

// A size of the template's area. The test adds the menu bar's height to it.
struct LayoutCase {
    int width;
    int height;
};

class LayoutTest : public WindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, KeepsTheColumnRightAndThePaneBesideIt) {
    const int menu = dlg->MenuBar()->height();
    dlg->resize(GetParam().width, GetParam().height + menu);
    // Read back and not taken from the parameter: 500 x 400 is below the minimum, so the window
    // becomes larger than asked and the distances must hold for the size it really has.
    const QSize size = dlg->TemplateArea()->size();
    EXPECT_GE(dlg->frameGeometry().width(), 700);
    EXPECT_GE(dlg->frameGeometry().height() - menu, 600);
    const QRect bar = dlg->StatusBar()->geometry();
    EXPECT_EQ(bar, QRect(0, size.height() - bar.height(), size.width(), bar.height()));

    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge. The
    // same holds for bottom() below.
    for (const int id : {PelorinDlg::IDC_RECEIVE, PelorinDlg::IDC_SEND, PelorinDlg::IDC_RANDOMIZE, PelorinDlg::IDC_NAME,
                         PelorinDlg::IDC_VELOCITY_MORPH, PelorinDlg::IDC_KEYBOARD_MORPH, PelorinDlg::IDC_ATOUCH_MORPH,
                         PelorinDlg::IDC_WHEEL_MORPH, PelorinDlg::IDC_RANDOMIZE_SEND})
        EXPECT_EQ(dlg->GetDlgItem(id)->geometry().right() + 1, size.width() - 5) << id;
    EXPECT_EQ(dlg->GetDlgItem(PelorinDlg::IDC_PANIC)->geometry().right() + 1, size.width() - 35);

    const QRect quit = dlg->GetDlgItem(PelorinDlg::IDC_QUIT)->geometry();
    EXPECT_EQ(quit.right() + 1, size.width() - 5);
    EXPECT_EQ(quit.bottom() + 1, bar.top() - 5);

    const QRect pane = dlg->GetDlgItem(PelorinDlg::IDC_PANE)->geometry();
    const QRect scrollBar = dlg->GetDlgItem(PelorinDlg::IDC_SCROLLBAR)->geometry();
    EXPECT_EQ(pane.topLeft(), QPoint(5, 5));
    EXPECT_EQ(pane.bottom() + 1, bar.top() - 5);
    EXPECT_EQ(scrollBar.left(), pane.right() + 1 + 2);
    EXPECT_EQ(scrollBar.top(), 5);
    EXPECT_EQ(scrollBar.bottom(), pane.bottom());
    EXPECT_EQ(dlg->GetDlgItem(PelorinDlg::IDC_RANDOMIZE_SEND)->x() - (scrollBar.right() + 1), 8);
    // A page is the full height of the template's area and not that of the pane. The scroll range,
    // content less page, depends on this.
    EXPECT_EQ(dlg->PageHeight(), size.height());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(LayoutCase{752, 702}, LayoutCase{700, 600}, LayoutCase{500, 400},
                                           LayoutCase{1100, 900}));

TEST_F(WindowTest, NameBoxTakesTwelveTypedPrintableCharacters) {
    NameEdit* box = NameBox();
    box->setFocus();
    // Fourteen characters, of which the first twelve get in.
    QTest::keyClicks(box, "Thirteen chars");
    EXPECT_EQ(box->text(), "Thirteen cha");

    box->clear();
    // The two letters outside ASCII are dropped and both blanks stay, so 7 characters remain. The
    // paste that follows has room for 12 - 7 = 5 of its eight digits.
    Type(box, QString::fromUtf8("Caf\u00e9 \u00b5 ok"));
    EXPECT_EQ(box->text(), "Caf  ok");

    // A paste keeps what fits, and nothing of a text with a control character.
    box->insert("01234567");
    EXPECT_EQ(box->text(), "Caf  ok01234");
    box->clear();
    // The line break refuses the whole text, where a typed letter outside the range is merely left
    // out.
    box->insert("line\nbreak");
    EXPECT_EQ(box->text(), "");

    // A loaded name shows whole; it can shrink but not grow past 12.
    box->SetLoadedText("Synth Lead Sound");
    EXPECT_EQ(box->text(), "Synth Lead Sound");
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->text(), "Synth Lead Sound");
    // From 16 down to 12 characters. That is the limit and not below it, so the next "x" is still
    // refused. One more Backspace makes room for one letter, and of "xy" only the "x" gets in.
    for (int i = 0; i < 4; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "Synth Lead S");
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->text(), "Synth Lead S");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "xy");
    EXPECT_EQ(box->text(), "Synth Lead x");
}

TEST_F(WindowTest, MovingASliderChangesOnlyItsLabel) {
    const int row = 10;
    // Copied before the slider is touched. The one expected change is then entered by hand, so an
    // edit that spills over into another row shows up.
    std::vector<std::int32_t> expected = ValuesOf(Shown());
    RowSlider* slider = Slider(row);
    // The click gives the slider the focus but may also move it, so the value is set afterwards to
    // have a known start for the arrow key.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, 2));
    slider->setValue(slider->minimum());
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), slider->minimum() + 1);
    EXPECT_EQ(ValueText(row), QString::number(slider->minimum() + 1));
    // The shown sound, held once by the session, has the new value and no other change.
    expected[static_cast<std::size_t>(row)] = slider->minimum() + 1;
    EXPECT_EQ(ValuesOf(Shown()), expected);
    EXPECT_EQ(ValueText(row + 1), QString::number(Shown().Value(row + 1)));
    // Moving a slider sends nothing. A sound goes out on a command.
    EXPECT_TRUE(synth.Sent().empty());
}

TEST_F(WindowTest, SendCarriesTheSlidersAndTheNameBox) {
    // One row at its upper end and one at its lower, so both ends of a range are carried over.
    Slider(3)->setValue(Slider(3)->maximum());
    Slider(200)->setValue(Slider(200)->minimum());
    NameBox()->setFocus();
    QTest::keyClicks(NameBox(), "Bells");
    Click(PelorinDlg::IDC_SEND);

    ASSERT_EQ(synth.Sent().size(), 1u);
    const auto sent = Decoded(synth.Sent()[0]);
    // The checksum row is left out, since encoding computes it anew and the slider may show an
    // older one.
    for (int row = 0; row < kChecksumRow; ++row)
        ASSERT_EQ(*sent->GetParam(row)->value, Slider(row)->value()) << "row " << row;
    // The typed part is padded with blanks to 12 characters, then come a blank and "RND", 16 in
    // all: "Bells", 8 blanks, "RND". The send gives the shown sound the same name.
    EXPECT_EQ(sent->GetName(), "Bells        RND");
    EXPECT_EQ(Shown().Name(), "Bells        RND");
    EXPECT_EQ(dlg->StatusText(), "Sent");
    EXPECT_TRUE(dlg->StatusTimer().isActive());
}

TEST_F(WindowTest, SendWithAnEmptyNameBoxSendsBlanks) {
    Click(PelorinDlg::IDC_SEND);
    ASSERT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(Decoded(synth.Sent()[0])->GetName(), "             RND");
}

TEST_F(WindowTest, RandomizeWithTheMorphBoxesOffZeroesEveryMorphRow) {
    // The four boxes are checked at the start, so one click turns each off.
    for (const int id : {PelorinDlg::IDC_VELOCITY_MORPH, PelorinDlg::IDC_KEYBOARD_MORPH, PelorinDlg::IDC_ATOUCH_MORPH,
                         PelorinDlg::IDC_WHEEL_MORPH})
        Click(id);
    Click(PelorinDlg::IDC_RANDOMIZE);

    // Counts the rows that were visited. Without it a range whose last row came before its first
    // would be skipped and the test would pass without checking anything.
    int morphRows = 0;
    using nl3::Marker;
    using nl3::MarkerRow;
    for (const auto& [first, last] : {std::pair{MarkerRow(Marker::WheelMorphFirst), MarkerRow(Marker::WheelMorphLast)},
                                      {MarkerRow(Marker::AtMorphFirst), MarkerRow(Marker::AtMorphLast)},
                                      {MarkerRow(Marker::VelMorphFirst), MarkerRow(Marker::VelMorphLast)},
                                      {MarkerRow(Marker::KbdMorphFirst), MarkerRow(Marker::KbdMorphLast)}}) {
        for (int row = first; row <= last; ++row, ++morphRows) {
            EXPECT_EQ(Slider(row)->value(), 0) << row;
            EXPECT_EQ(ValueText(row), "0") << row;
        }
    }
    EXPECT_EQ(morphRows, 104);
    EXPECT_TRUE(synth.Sent().empty());
    EXPECT_EQ(dlg->StatusText(), "Randomizing...");
    // The new name fills the box beyond the 12 characters that can be typed, because a name set by
    // the program is shown whole.
    EXPECT_EQ(NameBox()->text().size(), 16);
    EXPECT_TRUE(NameBox()->text().endsWith(" RND"));
}

TEST_F(WindowTest, RandomizeAndSendSendsWhatTheWindowShows) {
    const auto before = ValuesOf(Shown());
    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    // Shows that something was drawn. Otherwise comparing the sent sound with the window below
    // would also pass for a button that merely sends.
    EXPECT_NE(ValuesOf(Shown()), before);

    ASSERT_EQ(synth.Sent().size(), 1u);
    const auto sent = Decoded(synth.Sent()[0]);
    for (int row = 0; row < kChecksumRow; ++row) {
        ASSERT_EQ(*sent->GetParam(row)->value, Slider(row)->value()) << "row " << row;
        ASSERT_EQ(ValueText(row), QString::number(Slider(row)->value())) << "row " << row;
    }
    // The full name goes out as the box shows it, which a decoded message can confirm.
    EXPECT_EQ(QString::fromStdString(sent->GetName()), NameBox()->text());
    EXPECT_EQ(dlg->StatusText(), "Sent");
}

TEST_F(WindowTest, EnterRunsRandomizeAndSendUnlessAnotherButtonHasTheFocus) {
    NameBox()->setFocus();
    QTest::keyClick(NameBox(), Qt::Key_Return);
    EXPECT_EQ(synth.Sent().size(), 1u);

    auto* box = Item<QCheckBox>(PelorinDlg::IDC_WHEEL_MORPH);
    // A check box is no push button, so Enter goes on to the default button and the box keeps its
    // state to itself.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(synth.Sent().size(), 2u);

    // The synth gives no answer, so Receive ends with its request. The request alone shows which
    // button Enter ran: a push button with the focus takes the key itself.
    synth.Ignore();
    auto* receive = Item<QPushButton>(PelorinDlg::IDC_RECEIVE);
    receive->setFocus();
    QTest::keyClick(receive, Qt::Key_Return);
    ASSERT_EQ(synth.Sent().size(), 3u);
    EXPECT_EQ(synth.Sent()[2], Bytes(kDumpRequest.begin(), kDumpRequest.end()));

    QTest::keyClick(receive, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    // Escape closes the window as it would any dialog, with the result Rejected.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(WindowTest, ReceiveShowsTheSynthSound) {
    const Bytes sound = SynthSound();
    synth.Answer(sound);
    // An edit made beforehand, so the received sound has to replace a value the user changed.
    Slider(5)->setValue(Slider(5)->minimum());
    Click(PelorinDlg::IDC_RECEIVE);

    ASSERT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(synth.Sent()[0], Bytes(kDumpRequest.begin(), kDumpRequest.end()));
    const auto expected = Decoded(sound);
    EXPECT_EQ(ValuesOf(Shown()), ValuesOf(*expected));
    // The checksum row is included here: a received sound is shown as it came, and nothing was
    // encoded in between.
    for (int row = 0; row < nl3::kParamCount; ++row) {
        ASSERT_EQ(Slider(row)->value(), *expected->GetParam(row)->value) << row;
        ASSERT_EQ(ValueText(row), QString::number(*expected->GetParam(row)->value)) << row;
    }
    EXPECT_EQ(NameBox()->text(), "Synth Lead Sound");
    EXPECT_EQ(dlg->StatusText(), "Waiting for \"Dump One\"...");

    // Sending it back keeps the first 12 characters of the synth's name.
    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(Decoded(synth.Sent()[1])->GetName(), "Synth Lead S RND");
}

// The label and the slider may disagree: the label shows the received 127, while the slider stops
// at the end of its range. A send reads the slider, so the value that goes out is back in range.
TEST_F(WindowTest, AValueOutsideItsRangeShowsItselfAndGoesOutAtTheEnd) {
    NL3Patch sound;
    const int row = RowIndex("Vibrato Amount");
    // Guards the test itself: if 127 were within this row's range, nothing below would be put to
    // the proof.
    ASSERT_LT(sound.GetParam(row)->maxValue, 127);
    *sound.GetParam(row)->value = 127;
    // Build computes the checksum over the odd value, so the message is accepted as a sound and
    // not turned away as damaged.
    synth.Answer(Build(sound));
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(ValueText(row), "127");
    EXPECT_EQ(Slider(row)->value(), Slider(row)->maximum());

    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(*Decoded(synth.Sent().back())->GetParam(row)->value, Slider(row)->maximum());
}

// Receive of something that is not a good sound leaves everything as it was.
struct BadDump {
    const char* what;
    // Null stands for a synth that does not answer. Script turns it into Ignore().
    Bytes (*make)();
    const char* receiveStatus;
    const char* panicStatus;
};

Bytes Damaged() {
    Bytes message = SynthSound();
    // One flipped bit in the data, with the stored checksum left as it was. The length and the
    // header stay good, so the checksum is what turns the message away, and the check below makes
    // sure of that.
    message[NL3Patch::kDataOffset] ^= 0x01;
    EXPECT_EQ(CheckPatchMessage(message.data(), message.size()).status, PatchCheck::BadChecksum);
    return message;
}
// A proper SysEx message with start, header and end, so that it fails by its length of 10 bytes
// and by nothing else.
Bytes Short() { return {0xF0, 0x33, 0x7F, 0x09, 0x20, 0x04, 0x00, 0x41, 0x42, 0xF7}; }
Bytes OtherDevice() {
    Bytes message = SynthSound();
    // Changes the manufacturer's byte after F0. The length is still that of a sound, so the header
    // is what gets refused.
    message[1] = 0x43;
    return message;
}

// The two texts of a case give the same reason and differ in the ending: Receive has changed
// nothing, while Panic has still sent its Note Offs.
const BadDump kBadDumps[] = {
    {"no answer", nullptr, "No answer from the synthesizer within 3 s",
     "No answer from the synthesizer within 3 s; no sound changed, only Note Offs sent"},
    {"short", Short, "The received message is not a sound (wrong length: 10 bytes, a sound is 261); nothing changed",
     "The received message is not a sound (wrong length: 10 bytes, a sound is 261); no sound changed, only Note Offs "
     "sent"},
    {"other device", OtherDevice,
     "The received message is not a sound (not a Nord Lead 3 sound (wrong header)); nothing changed",
     "The received message is not a sound (not a Nord Lead 3 sound (wrong header)); no sound changed, only Note Offs "
     "sent"},
    {"checksum", Damaged, "The received sound is damaged (checksum failed: expected 0x9C, found 0x9A); nothing changed",
     "The received sound is damaged (checksum failed: expected 0x9C, found 0x9A); no sound changed, only Note Offs "
     "sent"},
};

class BadDumpTest : public WindowTest, public ::testing::WithParamInterface<BadDump> {
protected:
    // Sets up the synth's behaviour for this case. It must run before the click, as the answer is
    // taken during the command.
    void Script() {
        if (GetParam().make)
            synth.Answer(GetParam().make());
        else
            synth.Ignore();
    }
};

TEST_P(BadDumpTest, ReceiveChangesNothingAndSaysWhy) {
    Script();
    // A moved slider and a typed name, so that "nothing changed" is tested on edits that could be
    // lost and not on a fresh window.
    Slider(7)->setValue(Slider(7)->minimum());
    NameBox()->setFocus();
    QTest::keyClicks(NameBox(), "Mine");
    const auto before = ValuesOf(Shown());
    const std::string nameBefore = Shown().Name();

    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(ValuesOf(Shown()), before);
    EXPECT_EQ(Shown().Name(), nameBefore);
    EXPECT_EQ(Slider(7)->value(), Slider(7)->minimum());
    EXPECT_EQ(NameBox()->text(), "Mine");
    EXPECT_EQ(dlg->StatusText().toStdString(), GetParam().receiveStatus);
    EXPECT_TRUE(dlg->StatusTimer().isActive());
}

TEST_P(BadDumpTest, PanicSendsOnlyNoteOffs) {
    Script();
    Click(PelorinDlg::IDC_PANIC);
    const auto& sent = synth.Sent();
    // The dump request and 50 Note Offs, for the notes 1 to 50. Without a good sound to put back
    // no quiet copy is sent, and so no note is played either.
    ASSERT_EQ(sent.size(), 51u);
    EXPECT_EQ(sent[0], Bytes(kDumpRequest.begin(), kDumpRequest.end()));
    // 0x80 is Note Off on the first channel, followed by the note and a velocity of 0.
    for (int note = 1; note <= 50; ++note)
        EXPECT_EQ(sent[static_cast<std::size_t>(note)], (Bytes{0x80, static_cast<unsigned char>(note), 0x00}));
    EXPECT_EQ(dlg->StatusText().toStdString(), GetParam().panicStatus);
}

// Names the cases in the test output. GoogleTest allows letters, digits and underscores there, so
// "no answer" becomes "no_answer".
std::string DumpName(const ::testing::TestParamInfo<BadDump>& dump) {
    std::string name = dump.param.what;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Dumps, BadDumpTest, ::testing::ValuesIn(kBadDumps), DumpName);

TEST_F(WindowTest, PanicPlaysThroughAQuietCopyAndRestoresTheSound) {
    const Bytes sound = SynthSound();
    synth.Answer(sound);
    QTest::keyClicks(NameBox(), "Mine");
    const auto before = ValuesOf(Shown());
    Click(PelorinDlg::IDC_PANIC);

    // Compares the whole traffic in its order, from the dump request to the restored sound, and
    // not just a few messages of it.
    EXPECT_EQ(synth.Sent(), PanicSequence(sound));

    // Half a second before the notes, 10 ms after each of the hundred.
    const auto& pauses = synth.Pauses();
    // Pauses made while waiting for the dump may come first, so the last 101 are looked at.
    ASSERT_GE(pauses.size(), 101u);
    // The range holds a single element, the pause before the first note.
    EXPECT_EQ(std::vector(pauses.end() - 101, pauses.end() - 100), std::vector{500ms});
    EXPECT_EQ(std::vector(pauses.end() - 100, pauses.end()), std::vector(100, 10ms));

    // The dump fetched for Panic is the synth's sound and must not replace the one being edited
    // here, nor its name.
    EXPECT_EQ(ValuesOf(Shown()), before);
    EXPECT_EQ(NameBox()->text(), "Mine");
    EXPECT_EQ(dlg->StatusText(), "Panic !");
}

// Every change of the shown sound is one step of Edit > Undo: a whole drag,
// a run of key presses on one slider, typing in the name box, Randomize,
// Receive.
TEST_F(WindowTest, UndoAndRedoStepThroughEveryChangeOfTheShownSound) {
    // Whether the window shows this sound. The session is checked with EXPECT, which prints what
    // differs, and the labels and the name box give the result, so the caller can say which step
    // failed.
    const auto shows = [&](const Sound& sound) {
        EXPECT_EQ(dlg->CurrentSound(), sound);
        EXPECT_EQ(Shown().Values(), sound.Values());
        for (int row = 0; row < nl3::kParamCount; ++row)
            if (ValueText(row) != QString::number(sound.Value(row))) return false;
        return NameBox()->text().toStdString() == sound.Name();
    };
    // Each user action below adds one state, six with the start. The stack must then take exactly
    // five undos to get back.
    std::vector<Sound> states{dlg->CurrentSound()};

    RowSlider* dragged = Slider(20);
    // Pressing and releasing the slider mark a drag. The three values in between become one step,
    // and undo goes from 40 back to the start, not to 30.
    dragged->setSliderDown(true);
    for (const int v : {10, 30, 40}) dragged->setValue(v);
    dragged->setSliderDown(false);
    states.push_back(dlg->CurrentSound());
    EXPECT_EQ(states.back().Value(20), 40);

    RowSlider* stepped = Slider(21);
    stepped->setFocus();
    // Three key presses with no other action between them, which are to merge into one step.
    for (int i = 0; i < 3; ++i) QTest::keyClick(stepped, Qt::Key_Right);
    states.push_back(dlg->CurrentSound());

    NameBox()->setFocus();
    QTest::keyClicks(NameBox(), "Abc");
    states.push_back(dlg->CurrentSound());
    EXPECT_EQ(states.back().Name(), "Abc          RND");

    Click(PelorinDlg::IDC_RANDOMIZE);
    states.push_back(dlg->CurrentSound());
    synth.Answer(SynthSound());
    Click(PelorinDlg::IDC_RECEIVE);
    states.push_back(dlg->CurrentSound());
    ASSERT_EQ(states.back().Name(), "Synth Lead Sound");

    // The keys of the Edit menu, from a button (from the name box, see
    // MenuKeysWorkFromTheNameBox).
    QWidget* quit = dlg->GetDlgItem(PelorinDlg::IDC_QUIT);
    quit->setFocus();
    // The condition tests i and then lowers it, so the body runs from the last state but one down
    // to 0 and the unsigned index does not wrap.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        QTest::keyClick(quit, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(shows(states[i])) << "after undoing to state " << i;
    }
    // The stack is empty after as many undos as there were actions. A drag or a name split into
    // several steps would leave some over.
    EXPECT_FALSE(session->UndoStack().canUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        QTest::keyClick(quit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(shows(states[i])) << "after redoing to state " << i;
    }

    // A send after an undo sends what is shown.
    QTest::keyClick(quit, Qt::Key_Z, Qt::ControlModifier);
    // Empties the list of sent messages, so that the one sent next stands at the front.
    synth.Forget();
    Click(PelorinDlg::IDC_SEND);
    ASSERT_EQ(synth.Sent().size(), 1u);
    // One undo back from the end is the randomized sound. Only the values are compared, since a
    // send writes the name anew from the name box.
    EXPECT_EQ(Decoded(synth.Sent()[0])->ToSound().Values(), states[states.size() - 2].Values());
}

// In the name box the menu keys still reach the menus: Ctrl+Z and
// Ctrl+Shift+Z step the window's undo (a typed name is one of its steps, the
// Randomize after it another), and the keys a line edit keeps for itself on
// X11 (Ctrl+E, Ctrl+K) run their commands instead.
TEST_F(WindowTest, MenuKeysWorkFromTheNameBox) {
    NameEdit* box = NameBox();
    box->setFocus();
    const Sound before = dlg->CurrentSound();
    QTest::keyClicks(box, "Abc");
    const Sound named = dlg->CurrentSound();
    QTest::keyClick(box, Qt::Key_R, Qt::ControlModifier);
    const Sound randomized = dlg->CurrentSound();
    ASSERT_NE(randomized.Values(), named.Values()) << "Ctrl+R from the name box";
    // The command leaves the focus in the box. The keys after it would otherwise be tested
    // somewhere else.
    ASSERT_EQ(QApplication::focusWidget(), box);

    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg->CurrentSound(), named);
    EXPECT_EQ(box->text(), "Abc          RND");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg->CurrentSound(), before);
    EXPECT_EQ(box->text().toStdString(), before.Name());
    // Nothing left to undo: the key still leaves the text alone.
    ASSERT_FALSE(session->UndoStack().canUndo());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text().toStdString(), before.Name());
    // Two steps were undone, Randomize and the typed name, so two redos lead to the randomized
    // sound.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg->CurrentSound(), randomized);

    const std::size_t locked = session->Locks().count();
    QTest::keyClick(box, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(box->text().toStdString(), randomized.Name()) << "Ctrl+K cut nothing";
    EXPECT_EQ(session->Locks().count(), locked) << "no row has the focus, so no lock changes";
    // On X11 a line edit would move its cursor to the end on this key. Here the Evolve window
    // opens instead.
    QTest::keyClick(box, Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(dlg->EvolveWin(), nullptr);
    EXPECT_TRUE(dlg->EvolveWin()->isVisible());

    // Keys no menu has stay the box's.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), box->text());
}

// A fault that comes as a message box (the MIDI system's words, in lower
// case) reads as a sentence there and in the status bar.
TEST_F(WindowTest, AMessageBoxStartsWithACapital) {
    QStringList boxes;
    // Collects the texts in place of a message box, which would wait for a user.
    dlg->SetWarner([&](const QString& text) { boxes << text; });
    dlg->Warn(QStringLiteral("the synth's MIDI port is gone"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("The synth's MIDI port is gone")});
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("The synth's MIDI port is gone"));
}

// A status longer than the bar ends in "…" with the whole text in its
// tooltip, and never widens the window.
TEST_F(WindowTest, ALongStatusIsElidedNotCut) {
    const QSize size = dlg->size();
    dlg->SetWarner([](const QString&) {});
    const QString whole = QStringLiteral("not kept in the library: ") + QString(40, QLatin1Char('x')) +
                          QStringLiteral(" the end of a long reason that no status bar holds at this width");
    dlg->Warn(whole);
    auto* pane = dlg->StatusBar()->findChild<ElidedLabel*>();
    ASSERT_NE(pane, nullptr);
    // StatusText() gives the whole message with its first letter raised. What fits into the bar is
    // a matter for the label alone.
    EXPECT_EQ(dlg->StatusText(), QStringLiteral("N") + whole.mid(1)) << "the whole text, a sentence";
    EXPECT_TRUE(pane->IsElided());
    EXPECT_TRUE(pane->ShownText().endsWith(QStringLiteral("\u2026"))) << pane->ShownText().toStdString();
    // The shortened text is measured in the label's own font, as it would otherwise be cut off at
    // the edge in spite of the ellipsis.
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->ShownText()), pane->contentsRect().width());
    EXPECT_EQ(dlg->size(), size);
    dlg->SetReadyStatus();
    dlg->Warn(QStringLiteral("short"));
    EXPECT_FALSE(pane->IsElided());
}

// A failed command must not look finished: its text stays past the timer
// until the next command starts; a success still gives way to "Ready".
TEST_F(WindowTest, AFailureStaysInTheStatusUntilTheNextCommand) {
    const QString gone = "The synth's MIDI port is gone; reconnect it or choose another device";
    // The fault stays in force for later sends until it is set to None further down, so both
    // commands that follow meet it.
    synth.FailSends(MidiFault::PortGone);
    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(dlg->StatusText(), gone);
    EXPECT_EQ(synth.Warnings(), std::vector<std::string>{DescribeFault(MidiFault::PortGone)});
    // Longer than the status timer's one second: a text that the timer could replace would read
    // "Ready" by now.
    QTest::qWait(1300);
    EXPECT_EQ(dlg->StatusText(), gone);

    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    EXPECT_EQ(dlg->StatusText(), gone);

    // A refused dump request ends Receive at once, without the wait.
    synth.Forget();
    synth.FailSends(MidiFault::Refused);
    Click(PelorinDlg::IDC_RECEIVE);
    EXPECT_EQ(dlg->StatusText(), "Not sent: " + QString::fromStdString(DescribeFault(MidiFault::Refused, "MIDI output refused")));
    // No pause was made, so Receive did not start to wait for an answer to a request that had not
    // gone out.
    EXPECT_TRUE(synth.Pauses().empty());

    synth.FailSends(MidiFault::None);
    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(dlg->StatusText(), "Sent");
    QTRY_COMPARE_WITH_TIMEOUT(dlg->StatusText(), QString("Ready"), 3000);
}

TEST_F(WindowTest, VerifyAfterSendSaysWhatTheSynthHolds) {
    dlg->VerifyAfterSend()->setChecked(true);
    Click(PelorinDlg::IDC_RANDOMIZE);
    // Rebuilds the message the window is about to send, from the shown values and the name in the
    // box. Given back as the synth's answer it stands for a synth that took the sound as it was
    // sent.
    NL3Patch shown;
    shown.LoadSound(dlg->CurrentSound());
    shown.SetName(NameBox()->text().toStdString());
    const Bytes sent = Build(shown);

    synth.Answer(sent);
    Click(PelorinDlg::IDC_SEND);
    // The sound goes out first and the dump request after it, so the request is the last message.
    EXPECT_EQ(synth.Sent().back(), Bytes(kDumpRequest.begin(), kDumpRequest.end()));
    EXPECT_EQ(dlg->StatusText(), "Sent and verified");

    // Built anew from the current sound, then changed in row 5: a value of 1 becomes 2 and any
    // other becomes 1, so the two differ whatever was drawn.
    NL3Patch held;
    held.LoadSound(dlg->CurrentSound());
    held.SetName(NameBox()->text().toStdString());
    *held.GetParam(5)->value = *shown.GetParam(5)->value == 1 ? 2 : 1;
    synth.Answer(Build(held));
    Click(PelorinDlg::IDC_SEND);
    // The value the synth holds comes first, then the one that was sent.
    EXPECT_EQ(dlg->StatusText(), QString("Sent, but the synth holds a different sound: OSC Mix %1 \u2260 %2")
                                     .arg(*held.GetParam(5)->value)
                                     .arg(*shown.GetParam(5)->value));
    EXPECT_TRUE(dlg->StatusShowsFailure());

    dlg->VerifyAfterSend()->setChecked(false);
    // With the box unchecked the sound is the one message sent: no request follows and the status
    // makes no claim about the synth.
    synth.Forget();
    Click(PelorinDlg::IDC_SEND);
    EXPECT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(dlg->StatusText(), "Sent");
}

// A locked row keeps what the user set through Randomize & Send and Vary &
// Send; the rest is drawn, and what goes out is what the window shows.
TEST_F(WindowTest, LockedRowsSurviveRandomizeAndVary) {
    const int row = RowIndex("Amp Attack");
    RowSlider* slider = Slider(row);
    slider->setValue(7);
    // A click on the row's name locks it.
    const QWidget* name = dlg->RowControls()[static_cast<std::size_t>(row) * 4];
    // The names sit in the pane and take their clicks from it, so the click is given as a point in
    // the pane: the middle of the label, the first of the row's four controls.
    dlg->OnPaneClicked(name->geometry().center());
    ASSERT_TRUE(session->Locks().test(static_cast<std::size_t>(row)));
    EXPECT_EQ(dlg->StatusBar()->findChildren<QLabel*>().back()->text(), "1 locked");

    // Sent sounds, read as values.
    const auto sent = [&] { return *Sound::FromMessage(synth.Sent().back().data(), synth.Sent().back().size()); };
    const Sound start = dlg->CurrentSound();
    Click(PelorinDlg::IDC_RANDOMIZE_SEND);
    EXPECT_EQ(dlg->CurrentSound().Value(row), 7);
    EXPECT_EQ(sent().Value(row), 7);
    const Sound randomized = dlg->CurrentSound();
    // Something other than the locked row must have changed, or the lock would prove nothing.
    EXPECT_NE(randomized.Values(), start.Values());

    dlg->VaryAmount()->setValue(50);
    dlg->findChild<QPushButton*>("varySendButton")->click();
    const Sound varied = dlg->CurrentSound();
    EXPECT_EQ(varied.Value(row), 7);
    // What went out is what is shown: drawn as "VAR", sent (and shown) as "RND".
    EXPECT_EQ(varied.Name().substr(13), "RND");
    // Compared byte for byte, so the name and the checksum count as well as the values.
    EXPECT_EQ(synth.Sent().back(), Build(Shown()));
    EXPECT_EQ(sent().ToMessage(), varied.ToMessage());
    // Half way: every unlocked row lies between where it was and the drawn one.
    int moved = 0;
    for (int r = 0; r < kChecksumRow; ++r) {
        const int before = randomized.Value(r);
        const int after = varied.Value(r);
        moved += before != after;
        // A row one bit wide has no value half way, and at this amount it has to stay where it
        // was. Wider rows may move.
        EXPECT_TRUE(after == before || nl3::kRows[static_cast<std::size_t>(r)].bitWidth > 1) << r;
    }
    // Guards against a Vary that changes nothing, which the loop above would accept.
    EXPECT_GT(moved, 50);

    // Unlocked again by the context menu's Unlock All (here: its action).
    session->SetLocks({});
    // With no row locked the label is hidden and does not read "0 locked".
    EXPECT_FALSE(dlg->StatusBar()->findChildren<QLabel*>().back()->isVisible());
}

// The list by keyboard: Ctrl+Up and Ctrl+Down go from row to row, scrolling
// the row into view; the arrows change the value, as on any slider; Ctrl+K
// locks the row.
TEST_F(WindowTest, TheListWorksByKeyboard) {
    dlg->GetDlgItem(PelorinDlg::IDC_PANIC)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Slider(0));
    // The focus moves with each key, so the receiver is looked up anew for each of the 40 presses.
    for (int i = 0; i < 40; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Slider(40));
    EXPECT_EQ(dlg->FocusedRow(), 40);
    // Row 40 is far below the first page: the list has scrolled to it.
    EXPECT_GT(dlg->ScrollPos(), 0);
    // Slider positions are relative to the pane and shift as it scrolls, so a row in view lies
    // between 0 and the pane's height.
    const QRect shown = Slider(40)->geometry();
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), dlg->GetDlgItem(PelorinDlg::IDC_PANE)->height());

    const int before = Slider(40)->value();
    // Steps away from the end of the range. The value is random, and a key pressed at the end
    // would change nothing.
    QTest::keyClick(Slider(40), before < Slider(40)->maximum() ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_NE(Slider(40)->value(), before);
    EXPECT_EQ(dlg->CurrentSound().Value(40), Slider(40)->value());
    QTest::keyClick(Slider(40), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(session->Locks().test(40));
    QTest::keyClick(Slider(40), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Slider(39));
    // Up and Down without Ctrl step the value and stay on the row.
    const int value = Slider(39)->value();
    // Chosen by the value for the same reason as with row 40: Up raises it unless it is at its
    // maximum already.
    QTest::keyClick(Slider(39), value < Slider(39)->maximum() ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), Slider(39));
    EXPECT_NE(Slider(39)->value(), value);
    session->SetLocks({});
}

TEST_F(WindowTest, MonitorShowsEveryMessageOutAndIn) {
    dlg->ShowMonitor();
    MidiMonitorWindow* monitor = dlg->Monitor();
    ASSERT_NE(monitor, nullptr);
    const Bytes sound = SynthSound();
    synth.Answer(sound);
    Click(PelorinDlg::IDC_RECEIVE);
    // Called directly, so the test does not depend on when the monitor would refresh its table by
    // itself.
    monitor->Update();
    QTableWidget* table = monitor->Table();
    // One row for the request of 8 bytes and one for the answer of 261.
    ASSERT_EQ(table->rowCount(), 2);
    const auto cell = [&](int row, int column) { return table->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 1), "out");
    EXPECT_EQ(cell(0, 2), "8");
    EXPECT_EQ(cell(0, 3), "F0 33 7F 09 30 04 00 F7");
    EXPECT_EQ(cell(1, 1), "in");
    EXPECT_EQ(cell(1, 2), "261");
    // The list shows the first eight bytes of a long message and an ellipsis. A message of exactly
    // eight, like the request above, appears whole and without one.
    EXPECT_EQ(cell(1, 3), "F0 33 7F 09 20 04 00 53 \u2026");
    table->selectRow(1);
    // Selecting a row brings up the complete message below the table.
    EXPECT_EQ(monitor->findChild<QPlainTextEdit*>("monitorWhole")->toPlainText().toStdString(), HexLine(sound));
    monitor->close();
}

TEST_F(WindowTest, PanicWhoseQuietCopyIsRefusedPlaysNoNote) {
    synth.Answer(SynthSound());
    // Message 0, the dump request, still gets through. Refusal starts with message 1, the quiet
    // copy. Playing on without it would sound the notes with the user's own patch.
    synth.FailFrom(1, MidiFault::Refused);
    Click(PelorinDlg::IDC_PANIC);
    ASSERT_EQ(synth.Sent().size(), 1u);
    EXPECT_EQ(synth.Sent()[0], Bytes(kDumpRequest.begin(), kDumpRequest.end()));
    EXPECT_TRUE(dlg->StatusText().startsWith("Quiet copy not sent")) << dlg->StatusText().toStdString();
    EXPECT_TRUE(dlg->StatusText().endsWith("only Note Offs sent"));
}

TEST_F(WindowTest, EveryCommandPushesReadyBackToASecondAfterIt) {
    QTest::qWait(300);
    Click(PelorinDlg::IDC_RANDOMIZE);
    // About 700 ms would be left of the first second after the wait above. More than 900 shows
    // that the command started the timer again.
    EXPECT_GT(dlg->StatusTimer().remainingTime(), 900);
    EXPECT_EQ(dlg->StatusText(), "Randomizing...");
}

TEST_F(WindowTest, PanicButtonShowsThePressedFaceOnlyWhileDown) {
    auto* panic = Item<PanicButton>(PelorinDlg::IDC_PANIC);
    const QImage raised(":/pelorin/panic-raised.png");
    const QImage pressed(":/pelorin/panic-pressed.png");
    ASSERT_EQ(raised.size(), QSize(50, 49));
    // Two equal pictures would let the test pass with a button that does not change.
    ASSERT_NE(raised, pressed);
    // Images of different formats do not compare equal even if they look the same, so both are
    // brought to one format first.
    EXPECT_EQ(panic->grab().toImage().convertToFormat(QImage::Format_RGB32), raised.convertToFormat(QImage::Format_RGB32));
    panic->setDown(true);
    EXPECT_EQ(panic->grab().toImage().convertToFormat(QImage::Format_RGB32), pressed.convertToFormat(QImage::Format_RGB32));
}

// Scrolling: a window as tall as the content less R gives the scroll range R.
struct ScrollCase {
    // The distance the list can scroll, followed by how far one line step, one page step and one
    // turn of the wheel move it.
    int range;
    int line;
    int page;
    int wheel;
};

class ScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The page must be the content's height less the wanted range. The menu bar lies above the
        // page and is added to get the window's height.
        dlg->resize(dlg->width(), dlg->ContentHeight() - GetParam().range + dlg->MenuBar()->height());
        ASSERT_EQ(dlg->ContentHeight() - dlg->PageHeight(), GetParam().range);
        bar = Item<QScrollBar>(PelorinDlg::IDC_SCROLLBAR);
        // Taken while the list stands at the top, as the point from which Expect measures.
        firstTop = Slider(0)->y();
    }
    // The position is known in three places, the window, the scroll bar and the rows themselves,
    // and they must agree. The first and last rows are both checked, so the list moves as a whole.
    void Expect(int position) {
        EXPECT_EQ(dlg->ScrollPos(), position);
        EXPECT_EQ(bar->value(), position);
        EXPECT_EQ(Slider(0)->y(), firstTop - position);
        EXPECT_EQ(Slider(233)->y(), firstTop + 25 * 233 - position);
    }

    QScrollBar* bar = nullptr;
    int firstTop = 0;
};

TEST_P(ScrollTest, StepsAndBounds) {
    const ScrollCase& c = GetParam();
    // A label and not a slider, as it has no use for the wheel itself, so the event passes up to
    // the list.
    QWidget* label = dlg->RowControls()[0];

    // At the top nothing goes further up.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    Wheel(label, 120);
    Expect(0);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Expect(c.line);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Expect(c.line + c.page);
    Wheel(label, -120);
    Expect(c.line + c.page + c.wheel);
    // Three notches in one event move the list by a single wheel step: its direction counts and
    // not its size.
    Wheel(label, -360);
    Expect(c.line + c.page + 2 * c.wheel);
    Wheel(label, 120);
    Expect(c.line + c.page + c.wheel);

    // The last step is cut short at the end, and the end holds.
    for (int i = 0; i < 20; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Twenty pages are beyond the end in each of the cases. With the range of 60 they would come
    // to 120.
    Expect(c.range);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Wheel(label, -120);
    Expect(c.range);

    // The thumb reaches one further than the arrows.
    bar->setSliderPosition(bar->maximum());
    Expect(c.range + 1);
    // This action is ignored: the position stays at the end instead of going to the top.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    Expect(c.range + 1);

    bar->setSliderPosition(0);
    Expect(0);
    // Thirty lines are more than the range in each case, at most 20 being needed. They end at the
    // range itself, one short of where the thumb could go.
    for (int i = 0; i < 30; ++i) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Expect(c.range);
    for (int i = 0; i < 30; ++i) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Expect(0);
}

// A line is a twentieth of the range, a page a tenth and a wheel step a hundredth, with 5 as the
// least for line and wheel: 1000 gives 50, 100 and 10. For 300 the wheel's 3 is raised to 5, and
// for 60 the line's 3 as well.
INSTANTIATE_TEST_SUITE_P(Ranges, ScrollTest,
                         ::testing::Values(ScrollCase{1000, 50, 100, 10}, ScrollCase{300, 15, 30, 5},
                                           ScrollCase{5000, 250, 500, 50}, ScrollCase{60, 5, 6, 5}));

TEST_F(WindowTest, WheelOverASliderScrollsTheListUntilTheSliderIsClicked) {
    RowSlider* slider = Slider(2);
    const int value = slider->value();
    // Without the focus the slider lets the event pass to the list. Otherwise scrolling through
    // the rows would change values under the mouse.
    Wheel(slider, -120);
    EXPECT_GT(dlg->ScrollPos(), 0);
    EXPECT_EQ(slider->value(), value);

    const int scrolled = dlg->ScrollPos();
    // Stands for a click on the slider, without the change of value that a real click could bring.
    slider->setFocus(Qt::MouseFocusReason);
    Wheel(slider, -120);
    EXPECT_EQ(dlg->ScrollPos(), scrolled);
    EXPECT_NE(slider->value(), value);

    // A click on the list's background takes the focus back to the pane.
    QWidget* pane = dlg->GetDlgItem(PelorinDlg::IDC_PANE);
    // A point near the pane's corner, where no row's control lies.
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(pane->hasFocus());
    Wheel(slider, -120);
    EXPECT_GT(dlg->ScrollPos(), scrolled);
}

TEST_F(WindowTest, ASidewaysWheelDoesNotScroll) {
    // Scrolled away from the top first. At position 0 a wrong step upwards would be held back and
    // go unnoticed.
    Wheel(dlg->RowControls()[0], -120);
    const int scrolled = dlg->ScrollPos();
    // A sideways turn has a vertical angle of 0. Code that looked only for "positive or else"
    // would take it for a turn downwards.
    Wheel(dlg->RowControls()[0], 0);
    EXPECT_EQ(dlg->ScrollPos(), scrolled);
}

TEST_F(WindowTest, GrowingTheWindowAtTheEndKeepsTheRowsWhereTheyAre) {
    auto* bar = Item<QScrollBar>(PelorinDlg::IDC_SCROLLBAR);
    for (int i = 0; i < 40; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int end = dlg->ScrollPos();
    const int top = Slider(233)->y();
    // A taller window has a smaller range, so the old position now lies beyond the end. It is
    // kept, as pulling it back would make the rows jump during the resize.
    dlg->resize(dlg->width(), dlg->height() + 200);
    EXPECT_EQ(dlg->ScrollPos(), end);
    EXPECT_EQ(Slider(233)->y(), top);
}

}  // namespace


namespace {

// Every template control with its place, to see that none moves.
std::map<int, QRect> TemplateGeometry(const PelorinDlg& dlg) {
    std::map<int, QRect> geometry;
    for (const int id : {PelorinDlg::IDC_QUIT, PelorinDlg::IDC_SEND, PelorinDlg::IDC_RECEIVE, PelorinDlg::IDC_PANE,
                         PelorinDlg::IDC_SCROLLBAR, PelorinDlg::IDC_RANDOMIZE, PelorinDlg::IDC_RANDOMIZE_SEND,
                         PelorinDlg::IDC_NAME, PelorinDlg::IDC_PANIC, PelorinDlg::IDC_VELOCITY_MORPH,
                         PelorinDlg::IDC_KEYBOARD_MORPH, PelorinDlg::IDC_ATOUCH_MORPH, PelorinDlg::IDC_WHEEL_MORPH})
        geometry[id] = dlg.GetDlgItem(id)->geometry();
    // The entry 0 holds the area itself, beside the controls under their ids.
    geometry[0] = dlg.TemplateArea()->geometry();
    return geometry;
}

}  // namespace

TEST_F(WindowTest, EnvelopePanelWidensTheWindowMovesNoControlAndIsRemembered) {
    // The settings outlive the test: leave the panel off for the next one.
    struct Off {
        SessionSettings& settings;
        // A destructor also runs when an ASSERT leaves the test early, so the setting is put back
        // in that case too.
        ~Off() { settings.SetPanelShown(QStringLiteral("envelopes"), false); }
    } off{settings};
    ASSERT_FALSE(dlg->EnvelopePanelAction()->isChecked()) << "off at the first start";
    ASSERT_TRUE(dlg->EnvelopePanelWidget()->isHidden());
    // Places and widths with the panel off. They are compared both with the panel open and after
    // it is closed again.
    const auto before = TemplateGeometry(*dlg);
    const int width = dlg->width();
    const int minimum = dlg->minimumWidth();

    dlg->EnvelopePanelAction()->trigger();
    // The new size may take effect only after the window system has answered, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->width() == width + EnvelopePanel::kWidth; }, 2000))
        << dlg->width() << " after " << width;
    EXPECT_TRUE(dlg->EnvelopePanelWidget()->isVisible());
    EXPECT_EQ(TemplateGeometry(*dlg), before);
    // The panel begins where the window used to end and is as high as the template's area, so it
    // takes no room from the controls.
    EXPECT_EQ(dlg->EnvelopePanelWidget()->geometry(),
              QRect(width, dlg->TemplateArea()->y(), EnvelopePanel::kWidth, dlg->TemplateArea()->height()));
    EXPECT_EQ(dlg->minimumWidth(), minimum + EnvelopePanel::kWidth);
    // The panel takes no focus and so does not disturb the tab order tested above.
    EXPECT_EQ(dlg->EnvelopePanelWidget()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(settings.PanelShown(QStringLiteral("envelopes")));

    {
        // The next window starts with the panel as this one left it.
        PelorinDlg next(*core);
        EXPECT_TRUE(next.EnvelopePanelAction()->isChecked());
        // This window is not shown, and a child of an unshown window is not visible either way.
        // isHidden() tells whether the panel itself has been hidden.
        EXPECT_FALSE(next.EnvelopePanelWidget()->isHidden());
    }

    dlg->EnvelopePanelAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->width() == width; }, 2000)) << dlg->width();
    EXPECT_TRUE(dlg->EnvelopePanelWidget()->isHidden());
    EXPECT_EQ(TemplateGeometry(*dlg), before);
    EXPECT_EQ(dlg->minimumWidth(), minimum);
    // The fallback is true here, so the false must come from a stored setting and not from a
    // missing one.
    EXPECT_FALSE(settings.PanelShown(QStringLiteral("envelopes"), true));
}

TEST_F(WindowTest, EnvelopePanelFollowsTheSlidersRandomizeAndUndo) {
    struct Off {
        SessionSettings& settings;
        ~Off() { settings.SetPanelShown(QStringLiteral("envelopes"), false); }
    } off{settings};
    dlg->ShowEnvelopePanel(true);
    EnvelopePanel& panel = *dlg->EnvelopePanelWidget();
    const auto first = panel.Picture().amp.points;
    const QImage firstImage = panel.grab().toImage();

    RowSlider* attack = Slider(RowIndex("Amp Attack"));
    // Goes to the far end of the range, at least 64 steps away, so that the curve changes clearly
    // whatever value the row had.
    attack->setValue(attack->value() < 64 ? 127 : 0);
    EXPECT_NE(panel.Picture().amp.points, first);
    EXPECT_NE(panel.grab().toImage(), firstImage);
    const auto moved = panel.Picture().amp.points;

    Click(PelorinDlg::IDC_RANDOMIZE);
    EXPECT_NE(panel.Picture().amp.points, moved);

    // Undo takes back Randomize alone, so the curve returns to the state after the slider was
    // moved and not to the first one.
    session->UndoStack().undo();
    EXPECT_EQ(panel.Picture().amp.points, moved);
}

namespace {

// Finds an entry by its text, the ampersand of its letter included, in the bar's menus but not in
// their submenus. A missing one is reported as a failure and gives null.
QAction* MenuAction(QMenuBar* bar, const QString& text) {
    for (QAction* menu : bar->actions())
        if (menu->menu() != nullptr)
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text) return action;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// The picture an HTML tooltip shows, as Qt's text engine reads it.
QImage TooltipImage(const QString& html) {
    // The picture is embedded in the tooltip as a data URL. An empty image comes back when there
    // is none, and the callers check for that.
    const QRegularExpressionMatch src = QRegularExpression(QStringLiteral("src=\"(data:[^\"]+)\"")).match(html);
    if (!src.hasMatch()) return {};
    QTextDocument document;
    document.setHtml(html);
    return document.resource(QTextDocument::ImageResource, QUrl(src.captured(1))).value<QImage>();
}

}  // namespace

// Back and Forward show the card of the sound they go to.
TEST_F(WindowTest, BackAndForwardTooltipsShowTheCardOfWhereTheyGo) {
    // Two sounds are drawn, so that there is one to go back to. The first is remembered, as its
    // card is what Back should show.
    session->Randomize({});
    const Sound first = session->Shown();
    session->Randomize({});
    QAction* back = MenuAction(dlg->MenuBar(), QStringLiteral("&Back"));
    QAction* forward = MenuAction(dlg->MenuBar(), QStringLiteral("&Forward"));
    ASSERT_TRUE(back && forward);
    EXPECT_TRUE(back->toolTip().contains(QString::fromStdString(first.Name()).trimmed()));
    const QImage card = TooltipImage(back->toolTip());
    ASSERT_FALSE(card.isNull()) << "the tooltip's card does not load";
    EXPECT_EQ(card.convertToFormat(QImage::Format_RGB32),
              picture::CardImage(first.Values(), card.size()).convertToFormat(QImage::Format_RGB32));
    // The newest sound is on show, so there is nothing ahead yet.
    EXPECT_FALSE(forward->isEnabled());

    dlg->OnBack();
    const QImage next = TooltipImage(forward->toolTip());
    EXPECT_FALSE(next.isNull());
    // Forward now leads to the second sound, so its card must differ from the one Back showed.
    EXPECT_NE(next, card);
}

namespace {

// Each menu's underlined letters are apart: a letter two entries share only
// moves between them, so Alt+S, O (say) no longer runs either. (The keys are
// checked in NoMenuKeyIsTakenTwice.)
TEST_F(WindowTest, NoTwoEntriesOfAMenuShareALetter) {
    std::size_t underlined = 0;
    // A std::function, because the walk calls itself for submenus and a plain lambda has no name
    // to call itself by.
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        // One map for each menu: a letter has to be unique among the entries open together, and a
        // submenu may use it again.
        std::map<QChar, QString> letters;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const QString text = action->text();
            // "&&" is an ampersand shown.
            qsizetype amp = text.indexOf(QLatin1Char('&'));
            // Skips pairs of ampersands. In "A && &B" the first is found at 2 with another behind
            // it, so the search goes on from 4 and finds the one at 5, before the B.
            while (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1) == QLatin1Char('&'))
                amp = text.indexOf(QLatin1Char('&'), amp + 2);
            // An entry without an underlined letter is left out, and so is a lone ampersand at the
            // end of the text, which has no letter after it.
            if (amp >= 0 && amp + 1 < text.size()) {
                // Upper and lower case are the same key in a menu.
                const QChar letter = text.at(amp + 1).toLower();
                EXPECT_FALSE(letters.contains(letter)) << menu->title().toStdString() << ": \"" << text.toStdString()
                                                       << "\" and \"" << letters[letter].toStdString() << "\"";
                letters[letter] = text;
                ++underlined;
            }
            if (action->menu() != nullptr) walk(action->menu());
        }
    };
    for (const QAction* top : dlg->MenuBar()->actions())
        if (top->menu() != nullptr) walk(top->menu());
    // Shows that the walk reached the menus at all. With none found there would be no clash and
    // the test would pass empty.
    EXPECT_GT(underlined, 40u);
}

}  // namespace
