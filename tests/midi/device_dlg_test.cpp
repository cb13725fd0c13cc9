/*
 * Drives the MIDI device dialog through its widgets and checks what it shows, opens and hands
 * over, with no MIDI hardware or server involved. A fake port opener supplies the port lists and
 * logs each open, and a fixture wraps the dialog, finds its controls by object name and collects
 * its error messages. Tests change the fake's public fields, act on the controls inside the
 * running modal loop, then compare the log, the messages and the devices taken out. The dialog
 * keeps reading from the opener, so the opener has to be declared before the dialog in a test.
 * QApplication must exist before the first test runs, which is why there is a main of its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MidiDeviceDlg.h"

namespace {

// Stands for an output that opened: bytes are dropped and a default MidiResult comes back. The
// tests look only at whether the pointer is null, so it needs no state.
class NullOut final : public MidiOutDevice {
public:
    MidiResult Send(const unsigned char*, std::size_t) override { return {}; }
};

class NullIn final : public MidiInDevice {
public:
    // The handler is discarded, so nothing ever arrives from this input.
    void SetHandler(Handler) override {}
};

// The label is the text the combo boxes show, while the name is what the opener logs and matches
// against its failing set. Port("Synth In", 0) is listed as "Synth In (JACK)" but logged as "in
// Synth In".
MidiPortInfo Port(const std::string& name, unsigned index) {
    MidiPortInfo p;
    p.label = name + " (JACK)";
    p.name = name;
    p.index = index;
    return p;
}

// Ports to choose from; records every open in order and fails the ones it is
// told to.
class FakeOpener final : public MidiPortOpener {
public:
    // Returns a copy of the field as it is now, so a test that changes the field after building
    // the dialog alters what the next refill finds.
    std::vector<MidiPortInfo> Outputs() override { return outputs; }
    std::vector<MidiPortInfo> Inputs() override { return inputs; }
    MidiSystemsFound Systems() override { return systems; }

    std::unique_ptr<MidiOutDevice> OpenOutput(const MidiPortInfo& port, std::string& error) override {
        // Logged before the failure check, so an open that fails leaves an entry too. The order
        // test relies on this.
        opened.push_back("out " + port.name);
        if (failing.count(port.name) != 0) {
            // This text has to come out again as the detail of the dialog's message.
            error = "device busy";
            return nullptr;
        }
        return std::make_unique<NullOut>();
    }

    std::unique_ptr<MidiInDevice> OpenInput(const MidiPortInfo& port, std::string& error) override {
        opened.push_back("in " + port.name);
        if (failing.count(port.name) != 0) {
            error = "device busy";
            return nullptr;
        }
        return std::make_unique<NullIn>();
    }

    std::vector<MidiPortInfo> outputs{Port("Synth Out A", 0), Port("Synth Out B", 1)};
    std::vector<MidiPortInfo> inputs{Port("Synth In", 0)};
    // The order is ALSA, then JACK: by default only a JACK server is found.
    MidiSystemsFound systems{false, true};
    // Holds port names, not labels, and serves both directions: a name in here fails as an input
    // as well as an output.
    std::set<std::string> failing;
    std::vector<std::string> opened;
};

struct Dialog {
    explicit Dialog(FakeOpener& ports, MidiDeviceDlg::Opened opened = MidiDeviceDlg::Opened::AtStart)
        : dlg(ports, nullptr, opened) {
        // Collecting the messages keeps a failed open from raising a modal box, which would block
        // the test until someone answered it. The lambda holds this, so the struct must stay where
        // it was built.
        dlg.SetMessageReporter([this](QWidget*, const MidiDeviceDlg::Message& m) { messages.push_back(m); });
        // findChild gives null for an unknown object name. The first test asserts all four
        // pointers; the others use them unchecked.
        ok = dlg.findChild<QPushButton*>("okButton");
        quit = dlg.findChild<QPushButton*>("quitButton");
        input = dlg.findChild<QComboBox*>("inputCombo");
        output = dlg.findChild<QComboBox*>("outputCombo");
    }

    // Runs the dialog modally and does `act` once it is up.
    int Exec(std::function<void()> act) {
        // A zero timer does not fire until an event loop runs, so the action starts inside exec().
        // The action has to end the dialog, or exec() does not return.
        QTimer::singleShot(0, &dlg, std::move(act));
        return dlg.exec();
    }

    // The widget that has the keyboard focus once the dialog is up.
    QWidget* FocusWhenShown() {
        QWidget* focus = nullptr;
        Exec([&] {
            // focusWidget() is null while no window of the application is active, hence the wait.
            // If the wait times out the result stays null and the caller's comparison fails.
            if (QTest::qWaitForWindowActive(&dlg)) focus = QApplication::focusWidget();
            // Rejecting hides the dialog without destroying it, so a test can call Exec again on
            // the same fixture afterwards.
            dlg.reject();
        });
        return focus;
    }

    MidiDeviceDlg dlg;
    std::vector<MidiDeviceDlg::Message> messages;
    QPushButton* ok = nullptr;
    QPushButton* quit = nullptr;
    QComboBox* input = nullptr;
    QComboBox* output = nullptr;
};

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

TEST(MidiDeviceDlg, OpensWithBothListsAndNothingChosen) {
    FakeOpener ports;
    Dialog d(ports);
    ASSERT_TRUE(d.ok && d.quit && d.input && d.output);
    EXPECT_EQ(d.dlg.windowTitle(), "Select MIDI devices");
    // Without Q_OBJECT in the class the meta object would report the name of a base class here.
    EXPECT_STREQ(d.dlg.metaObject()->className(), "MidiDeviceDlg");

    QStringList labels;
    for (const QLabel* label : d.dlg.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Select a MIDI input device"));
    EXPECT_TRUE(labels.contains("Select a MIDI output device"));
    EXPECT_EQ(d.ok->text(), "OK");
    EXPECT_EQ(d.quit->text(), "Quit");

    EXPECT_EQ(Items(d.input), QStringList({"Synth In (JACK)"}));
    EXPECT_EQ(Items(d.output), QStringList({"Synth Out A (JACK)", "Synth Out B (JACK)"}));
    // A combo box normally makes its first item current as soon as it is added, so an index of -1
    // means the dialog has cleared that choice.
    EXPECT_EQ(d.input->currentIndex(), -1);
    EXPECT_EQ(d.output->currentIndex(), -1);
    EXPECT_FALSE(d.ok->isEnabled());
    EXPECT_TRUE(d.ok->isDefault());
    EXPECT_EQ(d.FocusWhenShown(), d.quit);
    EXPECT_TRUE(ports.opened.empty());

    // Tab order as the template: OK, Quit, input list, output list.
    std::vector<QWidget*> order;
    // The walk starts at OK although it is disabled: the focus policy does not depend on the
    // enabled state. It takes four stops, so whatever follows the output list is left unchecked.
    QWidget* w = d.ok;
    for (int i = 0; i < 4; ++i) {
        order.push_back(w);
        // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels,
        // so the inner loop steps over those.
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{d.ok, d.quit, d.input, d.output}));
}

// Leaving the dialog at start-up ends the program; from the running window
// it keeps the ports in use. Either way it opens the same and opens nothing.
TEST(MidiDeviceDlg, QuitAtStartUpCancelWhileRunning) {
    struct Case {
        MidiDeviceDlg::Opened opened;
        QString text;
    };
    const Case cases[] = {
        {MidiDeviceDlg::Opened::AtStart, "Quit"},
        {MidiDeviceDlg::Opened::WhileRunning, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        FakeOpener ports;
        Dialog d(ports, c.opened);
        EXPECT_EQ(d.quit->text(), c.text);
        EXPECT_EQ(d.input->currentIndex(), -1);
        EXPECT_EQ(d.output->currentIndex(), -1);
        EXPECT_FALSE(d.ok->isEnabled());
        EXPECT_EQ(d.FocusWhenShown(), d.quit);
        // With both lists set OK would be enabled, so an empty log afterwards shows that leaving
        // opens nothing even when the choice was complete.
        d.input->setCurrentIndex(0);
        d.output->setCurrentIndex(0);
        EXPECT_EQ(d.Exec([&] { d.quit->click(); }), QDialog::Rejected);
        EXPECT_TRUE(ports.opened.empty());
    }
}

TEST(MidiDeviceDlg, OkWaitsForBothLists) {
    struct Case {
        const char* name;
        int input;  // index to choose, -1: leave
        int output;
        bool enabled;
    };
    const Case cases[] = {
        {"input only", 0, -1, false},
        {"output only", -1, 1, false},
        {"both", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener ports;
        Dialog d(ports);
        // An index of -1 skips the call instead of setting -1, so the case tests the list as the
        // dialog left it.
        if (c.input >= 0) d.input->setCurrentIndex(c.input);
        if (c.output >= 0) d.output->setCurrentIndex(c.output);
        EXPECT_EQ(d.ok->isEnabled(), c.enabled);
    }

    // With no outputs to choose from, an input alone must not enable OK.
    FakeOpener noOutputs;
    noOutputs.outputs.clear();
    Dialog d(noOutputs);
    d.input->setCurrentIndex(0);
    EXPECT_FALSE(d.ok->isEnabled());
}

TEST(MidiDeviceDlg, QuitEscapeAndCloseBoxOpenNothing) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
    };
    const Case cases[] = {
        {"Quit", [](Dialog& d) { d.quit->click(); }},
        {"Escape", [](Dialog& d) { QTest::keyClick(&d.dlg, Qt::Key_Escape); }},
        {"close box", [](Dialog& d) { d.dlg.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener ports;
        Dialog d(ports);
        // A complete choice is made first, so that nothing but the way of leaving can account for
        // the ports staying closed.
        d.input->setCurrentIndex(0);
        d.output->setCurrentIndex(0);
        EXPECT_EQ(d.Exec([&] { c.act(d); }), QDialog::Rejected);
        EXPECT_TRUE(ports.opened.empty());
        EXPECT_EQ(d.dlg.TakeOutput(), nullptr);
        EXPECT_EQ(d.dlg.TakeInput(), nullptr);
        EXPECT_TRUE(d.messages.empty());
    }
}

// A failed output must not keep the input from being tried, and the dialog is accepted even when
// both fail. The caller learns of a failure from a null device, the user from one message for each
// port that failed.
TEST(MidiDeviceDlg, OkOpensOutputThenInputAndEndsWhateverHappened) {
    struct Case {
        const char* name;
        std::set<std::string> failing;
        std::vector<QString> messages;
    };
    const Case cases[] = {
        {"both open", {}, {}},
        {"output fails, input still opened", {"Synth Out B"}, {"Problem opening MIDI Out device."}},
        {"input fails", {"Synth In"}, {"Problem opening MIDI In device."}},
        {"both fail, output first",
         {"Synth Out B", "Synth In"},
         {"Problem opening MIDI Out device.", "Problem opening MIDI In device."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener ports;
        ports.failing = c.failing;
        Dialog d(ports);
        d.input->setCurrentIndex(0);
        d.output->setCurrentIndex(1);  // the second entry opens the second port
        EXPECT_EQ(d.Exec([&] { d.ok->click(); }), QDialog::Accepted);

        // The same two entries are expected in every case, as failed opens are logged too.
        EXPECT_EQ(ports.opened, (std::vector<std::string>{"out Synth Out B", "in Synth In"}));
        std::vector<QString> texts;
        for (const MidiDeviceDlg::Message& m : d.messages) {
            texts.push_back(m.text);
            EXPECT_EQ(m.caption, "Pelorin");
            EXPECT_EQ(m.icon, QMessageBox::Critical);
            EXPECT_EQ(m.detail, "device busy");
        }
        EXPECT_EQ(texts, c.messages);
        // The comparison makes each side independent: with only "Synth Out B" failing, the output
        // is null and the input is not. The device taken here is destroyed at the end of the line.
        EXPECT_EQ(d.dlg.TakeOutput() != nullptr, c.failing.count("Synth Out B") == 0);
        EXPECT_EQ(d.dlg.TakeInput() != nullptr, c.failing.count("Synth In") == 0);
        EXPECT_EQ(d.dlg.TakeOutput(), nullptr) << "handed over once";
    }
}

// Without a replaced reporter the user gets a real modal box, owned by the
// dialog, captioned "Pelorin", with the error icon.
TEST(MidiDeviceDlg, FailureShowsAnErrorBox) {
    FakeOpener ports;
    ports.failing = {"Synth In"};
    MidiDeviceDlg dlg(ports);
    dlg.findChild<QComboBox*>("inputCombo")->setCurrentIndex(0);
    dlg.findChild<QComboBox*>("outputCombo")->setCurrentIndex(0);

    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    // Polls until the box is up. Before that the active modal widget is the dialog itself, the
    // cast gives null, and another try is set 10 ms later. The function captures itself by
    // reference to do so, so it has to outlive its timers.
    std::function<void()> answerBox = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, answerBox);
            return;
        }
        // Everything is copied out before accept(), since the box need not exist any longer once
        // the test goes on.
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        owner = box->parentWidget();
        box->accept();
    };
    QTimer::singleShot(0, &dlg, [&] {
        // Queued before the click because click() does not return until the box is closed. The
        // box's own event loop then runs this timer; queued after the click, it would come too
        // late to answer the box.
        QTimer::singleShot(0, answerBox);
        dlg.findChild<QPushButton*>("okButton")->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(caption, "Pelorin");
    EXPECT_EQ(text, "Problem opening MIDI In device.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(owner, &dlg);
}

QString Found(const Dialog& d) { return d.dlg.findChild<QLabel*>("foundLabel")->text(); }

TEST(MidiDeviceDlg, SaysWhatItFoundAndWhyAListIsEmpty) {
    struct Case {
        const char* name;
        bool alsa, jack;
        bool ports;
        std::string line;
    };
    const Case cases[] = {
        {"ports on JACK", false, true, true, "Found 1 input and 2 outputs on the JACK server."},
        {"nothing runs", false, false, false, DescribeNoPorts({false, false})},
        {"JACK without MIDI ports", false, true, false, DescribeNoPorts({false, true})},
        {"ALSA without ports", true, false, false, DescribeNoPorts({true, false})},
    };
    // A set drops equal entries, so one width and height pair left at the end means that each text
    // gave the same size.
    std::set<std::pair<int, int>> sizes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener ports;
        ports.systems = {c.alsa, c.jack};
        // Both lists are cleared, so the line must explain the lack of ports from the systems
        // found alone.
        if (!c.ports) {
            ports.inputs.clear();
            ports.outputs.clear();
        }
        Dialog d(ports);
        EXPECT_EQ(Found(d).toStdString(), c.line);

        // Whole, under the buttons, and the dialog one size for every text.
        const QLabel* line = d.dlg.findChild<QLabel*>("foundLabel");
        // heightForWidth gives the height the wrapped text needs at the label's present width, so
        // a smaller label would cut it off. The dialog is not shown in this test, so its geometry
        // has to be set by construction.
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        EXPECT_EQ(line->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop);
        // QRect::bottom() is the last row inside the rectangle: a button at y 100 with height 20
        // has bottom 119, so a label from y 120 on passes.
        EXPECT_GT(line->y(), d.ok->geometry().bottom());
        EXPECT_LT(line->geometry().bottom(), d.dlg.height());
        sizes.insert({d.dlg.width(), d.dlg.height()});
    }
    EXPECT_EQ(sizes.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // rest of the sentence is left open.
    EXPECT_EQ(DescribeNoPorts({false, false}).rfind("No MIDI ports: no ALSA sequencer on this machine, and no JACK server running", 0), 0u);
    EXPECT_EQ(DescribeNoPorts({false, true}).rfind("The JACK server has no MIDI ports yet", 0), 0u);
}

// Ports that come or go while the dialog is open: Refresh, or the dialog's
// own look a second later, lists them anew and keeps what is still there.
TEST(MidiDeviceDlg, ListsPortsAnewKeepingTheSelection) {
    FakeOpener ports;
    ports.inputs.clear();
    ports.outputs.clear();
    Dialog d(ports);
    ASSERT_EQ(d.input->count(), 0);

    // Refresh is not clicked for this change. Waiting below keeps the event loop running, so the
    // dialog's own watch can find the ports; the wait's result is dropped because the assertion
    // after it reports a timeout.
    ports.inputs = {Port("Synth In", 0)};
    ports.outputs = {Port("Synth Out A", 0), Port("Synth Out B", 1)};
    (void)QTest::qWaitFor([&] { return d.output->count() == 2; }, 5000);
    ASSERT_EQ(d.output->count(), 2);
    EXPECT_EQ(Found(d), "Found 1 input and 2 outputs on the JACK server.");
    d.input->setCurrentIndex(0);
    d.output->setCurrentIndex(1);
    ASSERT_TRUE(d.ok->isEnabled());

    // A port ahead of the chosen one appears; the chosen one goes.
    ports.outputs = {Port("New Out", 0), Port("Synth Out B", 1)};
    ports.inputs.clear();
    d.dlg.findChild<QPushButton*>("refreshButton")->click();
    EXPECT_EQ(d.output->currentText(), "Synth Out B (JACK)");
    EXPECT_EQ(d.input->currentIndex(), -1);
    EXPECT_FALSE(d.ok->isEnabled());
}

// Whatever makes the dialog list the ports again, the entry the user chose
// stays chosen while its port is there, found by the port and not by its
// place in the list.
TEST(MidiDeviceDlg, ARefillKeepsTheUsersSelection) {
    // Takes the " (JACK)" off again, so that the text shown is the plain name with its client
    // number.
    const auto alsa = [](const std::string& name, unsigned index) {
        MidiPortInfo p = Port(name, index);
        p.label = name;
        p.api = 2;
        return p;
    };
    const MidiPortInfo a = Port("Synth Out A", 0), b = Port("Synth Out B", 1);
    // Two interfaces of one make: only ALSA's client numbers tell them apart.
    const MidiPortInfo first = alsa("USB MIDI 1 20:0", 0), second = alsa("USB MIDI 1 24:0", 1);
    struct Case {
        const char* name;
        std::vector<MidiPortInfo> before;
        int chosen;
        std::vector<MidiPortInfo> after;
        std::string kept;  // empty: nothing selected any more
    };
    // In the first case "Synth Out B" moves from index 1 to 2, and keeping the index would select
    // "Synth Out A". In the second it moves from 1 to 0, where index 1 no longer exists.
    const Case cases[] = {
        {"a port comes ahead", {a, b}, 1, {Port("New Out", 0), a, b}, "Synth Out B (JACK)"},
        {"a port ahead goes", {a, b}, 1, {b}, "Synth Out B (JACK)"},
        {"the second of twins", {first, second}, 1, {Port("New Out", 0), first, second}, "USB MIDI 1 24:0"},
        {"the chosen port goes", {a, b}, 1, {a}, ""},
    };
    for (const char* how : {"Refresh", "the watch"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.name);
            FakeOpener ports;
            ports.outputs = c.before;
            Dialog d(ports);
            // The inputs stay the same throughout, so this choice must survive each refill, and OK
            // then depends on the output alone.
            d.input->setCurrentIndex(0);
            d.output->setCurrentIndex(c.chosen);
            ports.outputs = c.after;
            // Each case changes the length of the list, from 2 to 3 or from 2 to 1, so the count
            // tells when the watch has refilled it. A case with equal lengths would end the wait
            // before any refill.
            if (std::string(how) == "Refresh")
                d.dlg.findChild<QPushButton*>("refreshButton")->click();
            else
                (void)QTest::qWaitFor([&] { return d.output->count() == static_cast<int>(c.after.size()); }, 5000);
            EXPECT_EQ(d.output->count(), static_cast<int>(c.after.size()));
            // With nothing selected currentText() is empty, so an empty expected text covers the
            // port that went.
            EXPECT_EQ(d.output->currentText().toStdString(), c.kept);
            EXPECT_EQ(d.input->currentText().toStdString(), "Synth In (JACK)");
            EXPECT_EQ(d.ok->isEnabled(), !c.kept.empty());
        }
    }
}

// The watch leaves a dropped-down list alone, so that its entries do not
// shift under the mouse, and catches up once it is closed.
TEST(MidiDeviceDlg, TheWatchWaitsWhileAListIsOpen) {
    FakeOpener ports;
    Dialog d(ports);
    // The popup needs a dialog on screen, so all of this runs inside the modal loop.
    d.Exec([&] {
        d.output->showPopup();
        ASSERT_TRUE(d.output->view()->isVisible());
        // Inserted at the front, where a refill would push each entry down by one.
        ports.outputs.insert(ports.outputs.begin(), Port("New Out", 0));
        // Long enough for the watch to fall due twice, so a count still at 2 means it held back
        // and not that it had no time.
        QTest::qWait(2 * MidiDeviceDlg::kWatchIntervalMs + 500);
        EXPECT_EQ(d.output->count(), 2);
        d.output->hidePopup();
        (void)QTest::qWaitFor([&] { return d.output->count() == 3; }, 5000);
        EXPECT_EQ(d.output->count(), 3);
        d.dlg.reject();
    });
}

TEST(MidiDeviceDlg, PreselectsRememberedPortsSoEnterTakesThem) {
    // Sets the name and system and nothing else: the match cannot lean on a label or an index.
    const auto remembered = [](const std::string& name, int api) {
        MidiPortInfo p;
        p.name = name;
        p.api = api;
        return p;
    };
    struct Case {
        const char* name;
        MidiPortInfo input, output;
        QString inputText, outputText;
        bool enabled;
    };
    FakeOpener base;
    // Two outputs share a name and differ in api, so the name alone would not settle which is
    // meant. The labels differ as well, which lets the checks tell which one was taken.
    base.outputs = {Port("Synth Out A", 0), Port("Synth Out B", 1), Port("Synth Out B", 2)};
    base.outputs[2].api = 7;
    base.outputs[2].label = "Synth Out B (ALSA)";
    // A match on name and api wins: "Synth Out B" with api 7 picks the third output, not the
    // second. Failing that, the name is enough. A port that is gone leaves its own list unselected
    // and does not stop the other from being set.
    const Case cases[] = {
        {"name and system", remembered("Synth In", 0), remembered("Synth Out B", 7), "Synth In (JACK)",
         "Synth Out B (ALSA)", true},
        {"name on another system", remembered("Synth In", 3), remembered("Synth Out A", 3), "Synth In (JACK)",
         "Synth Out A (JACK)", true},
        {"a port that is gone", remembered("Gone In", 0), remembered("Synth Out A", 0), "", "Synth Out A (JACK)", false},
        {"nothing remembered", MidiPortInfo{}, MidiPortInfo{}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the log and the lists apart.
        FakeOpener ports = base;
        Dialog d(ports);
        d.dlg.Preselect(c.input, c.output);
        EXPECT_EQ(d.input->currentText(), c.inputText);
        EXPECT_EQ(d.output->currentText(), c.outputText);
        EXPECT_EQ(d.ok->isEnabled(), c.enabled);
        // With both ports found the focus is on OK, so Enter accepts at once; otherwise it stays
        // on Quit.
        EXPECT_EQ(d.FocusWhenShown(), c.enabled ? d.ok : d.quit);
        if (!c.enabled) continue;
        EXPECT_EQ(d.Exec([&] { QTest::keyClick(&d.dlg, Qt::Key_Return); }), QDialog::Accepted);
        // The label is compared because the name is the same for both "Synth Out B" ports.
        EXPECT_EQ(d.dlg.ChosenOutput().label, c.outputText.toStdString());
        EXPECT_EQ(d.dlg.ChosenInput().name, "Synth In");
    }
}

// Sized from the template's dialog units: a fixed dialog whose controls sit
// inside it, in the template's arrangement, without overlapping.
TEST(MidiDeviceDlg, LaidOutFromDialogUnits) {
    FakeOpener ports;
    Dialog d(ports);
    // Equal minimum and maximum sizes are what makes the dialog fixed.
    EXPECT_EQ(d.dlg.minimumSize(), d.dlg.maximumSize());
    const QRect area(QPoint(0, 0), d.dlg.size());
    QList<QWidget*> controls;
    // Direct children only: widgets inside a combo box have coordinates relative to that box and
    // could not be compared with the dialog's area.
    for (QWidget* w : d.dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(area.contains(w->geometry())) << w->metaObject()->className();
        // Each control is checked against those before it, which covers each pair once.
        for (const QWidget* other : controls) EXPECT_FALSE(w->geometry().intersects(other->geometry()));
        controls << w;
    }
    EXPECT_LT(d.input->geometry().bottom(), d.output->geometry().top());
    EXPECT_LT(d.output->geometry().bottom(), d.ok->geometry().top());
    EXPECT_EQ(d.ok->geometry().top(), d.quit->geometry().top());
    EXPECT_LT(d.ok->geometry().right(), d.quit->geometry().left());
    EXPECT_EQ(d.input->width(), d.output->width());
    EXPECT_EQ(d.ok->size(), d.quit->size());
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept; unset or empty means the tests run without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes the GoogleTest options from argc and argv, so Qt does not get to see them.
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
