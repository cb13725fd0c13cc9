// The main window's menu bar: every command of the window, with its
// shortcut, and what was added around the template.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "LibraryService.h"
#include "SoundSession.h"
#include "PelorinVersion.h"

namespace {

// Adds one command to a menu and connects it to run. The menu owns the action, and target is the
// context of the connection, so run is no longer called once target is destroyed. An empty
// QKeySequence leaves the command without a shortcut. The action is returned for callers that add
// keys to it, enable or disable it, or keep it in a member.
QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& shortcut, QObject* target,
                   const std::function<void()>& run) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, target, run);
    return action;
}

}  // namespace

// Builds the whole bar in one pass. m_session must exist before the call, because the undo stack
// and the start values of several check marks are read from it. Most actions are reached only
// through their menu; those that are needed later are kept in members, and ShowShortcuts walks the
// finished bar through m_menuBar.
void PelorinDlg::CreateMenus() {
    m_menuBar = new QMenuBar(this);

    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    AddAction(file, QStringLiteral("&Open .syx\u2026"), QKeySequence::Open, this, [this] { OnOpen(); });
    AddAction(file, QStringLiteral("Save Sound &As\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
              [this] { OnSaveAs(); });
    AddAction(file, QStringLiteral("&Export Bank\u2026"), QKeySequence(), this, [this] { OnExportBank(); });
    QMenu* recent = file->addMenu(QStringLiteral("&Recent Files"));
    // The submenu is filled each time it is about to open, so it doesn't have to be updated
    // whenever a file is opened.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { FillRecentFiles(recent); });
    file->addSeparator();
    // Quitting goes through reject(), the same way a dialog closes on Escape, so both run the same
    // closing code.
    AddAction(file, QStringLiteral("&Quit"), QKeySequence::Quit, this, [this] { reject(); });

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    // Actions made by the undo stack enable and disable themselves as commands come and go, and
    // append the text of the command to the given prefix. That is why they don't go through
    // AddAction and need no update code here.
    QUndoStack& undoStack = m_session->UndoStack();
    QAction* undo = undoStack.createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undoStack.createRedoAction(this, QStringLiteral("&Redo"));
    // Both common redo keys, whatever the desktop's own binding is.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // The desktop's own bindings stay first in the list. A key is added only if it is missing:
    // where the platform already binds Ctrl+Shift+Z to Redo, just Ctrl+Y is appended.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redoKeys.contains(key)) redoKeys << key;
    // setShortcuts takes the whole list, where setShortcut would keep a single key.
    redo->setShortcuts(redoKeys);
    edit->addAction(undo);
    edit->addAction(redo);
    // Back and Forward show the card of the sound they go to.
    edit->setToolTipsVisible(true);
    edit->addSeparator();
    AddAction(edit, QStringLiteral("&Compare with Reference"), QKeySequence(Qt::CTRL | Qt::Key_T), this,
              [this] { OnCompare(); });
    AddAction(edit, QStringLiteral("Se&t as Reference"), QKeySequence(), this, [this] {
        m_session->SetReferenceToShown();
        m_status.Show(QStringLiteral("The shown sound is the reference now"));
        ArmStatusTimer();
    });
    AddAction(edit, QStringLiteral("&Differences…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this,
              [this] { ShowDifferences(); });
    edit->addSeparator();
    // Back and Forward are kept in members because their state changes with the history after the
    // menu is built. UpdateHistoryActions is called once both are assigned, to give them their
    // first state.
    m_back = AddAction(edit, QStringLiteral("&Back"), QKeySequence(Qt::ALT | Qt::Key_Left), this, [this] { OnBack(); });
    m_forward =
        AddAction(edit, QStringLiteral("&Forward"), QKeySequence(Qt::ALT | Qt::Key_Right), this, [this] { OnForward(); });
    UpdateHistoryActions();

    QMenu* sound = m_menuBar->addMenu(QStringLiteral("&Sound"));
    AddAction(sound, QStringLiteral("&Randomize"), QKeySequence(Qt::CTRL | Qt::Key_R), this,
              [this] { OnBnClickedRandomize(); });
    // In a menu text "&&" stands for a visible ampersand, while a single "&" marks the letter that
    // follows as the mnemonic. This one reads "Randomize & Send" with the e underlined.
    AddAction(sound, QStringLiteral("Randomize && S&end"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this,
              [this] { OnBnClickedRandomizeSend(); });
    QAction* send = AddAction(sound, QStringLiteral("&Send"), QKeySequence(Qt::CTRL | Qt::Key_Return), this,
                              [this] { OnBnClickedSend(); });
    // Qt treats Return and the Enter of the number pad as two different keys, so both are bound.
    // setShortcuts replaces the key given to AddAction, which is why Ctrl+Return is listed again.
    send->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    AddAction(sound, QStringLiteral("Re&ceive"), QKeySequence(Qt::CTRL | Qt::Key_I), this,
              [this] { OnBnClickedReceive(); });
    AddAction(sound, QStringLiteral("&Panic"), QKeySequence(Qt::CTRL | Qt::Key_Period), this,
              [this] { OnBnClickedPanic(); });
    sound->addSeparator();
    AddAction(sound, QStringLiteral("&Vary"), QKeySequence(Qt::CTRL | Qt::Key_M), this, [this] { OnVary(); });
    AddAction(sound, QStringLiteral("Vary && Se&nd"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), this,
              [this] { OnVarySend(); });
    // New sounds like a set the user likes: what the set has in common.
    QMenu* like = sound->addMenu(QStringLiteral("Randomize &Like"));
    // The starred sounds and the library selection need no further choice, so they start at once
    // with an empty second value. The label and list entries below go through ChooseLikeSet first,
    // since the user still has to say which one.
    AddAction(like, QStringLiteral("The &Starred Sounds"), QKeySequence(), this,
              [this] { OnRandomizeLike({LikeSet::Kind::Starred, {}}, false); });
    AddAction(like, QStringLiteral("The &Library Selection"), QKeySequence(), this,
              [this] { OnRandomizeLike({LikeSet::Kind::Selection, {}}, false); });
    AddAction(like, QStringLiteral("A &Tag, Feature or Category\u2026"), QKeySequence(), this,
              [this] { ChooseLikeSet(LikeSet::Kind::Label); });
    AddAction(like, QStringLiteral("A L&ist\u2026"), QKeySequence(), this, [this] { ChooseLikeSet(LikeSet::Kind::List); });
    // m_likeSet is read when the command runs, not when the menu is built, so the shortcut uses
    // the set held at that moment. The second argument is true here and false in the submenu
    // entries above.
    AddAction(sound, QStringLiteral("Randomize Like && Sen&d"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
              [this] { OnRandomizeLike(m_likeSet, true); });
    // The focused row is looked up when the command is triggered, so the lock follows the focus at
    // that time.
    AddAction(sound, QStringLiteral("Toggle Lock of the &Focused Row"), QKeySequence(Qt::CTRL | Qt::Key_K), this,
              [this] { m_session->ToggleLock(FocusedRow()); });
    // Unlocking is done by setting an empty set of locks, which replaces the current ones in one
    // step.
    AddAction(sound, QStringLiteral("&Unlock All"), QKeySequence(), this, [this] { m_session->SetLocks({}); });
    sound->addSeparator();
    AddAction(sound, QStringLiteral("Morp&h…"), QKeySequence(Qt::CTRL | Qt::Key_J), this, [this] { ShowMorph(); });
    sound->addSeparator();
    AddAction(sound, QStringLiteral("Pla&y Test Note"), QKeySequence(Qt::CTRL | Qt::Key_P), this, [this] { OnPlay(); });
    QAction* playAfterSend = sound->addAction(QStringLiteral("Play &After Send"));
    playAfterSend->setCheckable(true);
    // The check mark is set from the settings before toggled is connected. In the other order,
    // restoring a stored "on" would already count as a change by the user and write the setting
    // back. The other check marks in this method keep the same order.
    playAfterSend->setChecked(m_session->Settings().PlayAfterSend());
    connect(playAfterSend, &QAction::toggled, this, [this](bool on) { m_session->Settings().SetPlayAfterSend(on); });
    AddAction(sound, QStringLiteral("&Test Note Settings\u2026"), QKeySequence(), this, [this] { EditNote(); });
    sound->addSeparator();
    QAction* keepNames = sound->addAction(QStringLiteral("&Keep Names on Send"));
    keepNames->setCheckable(true);
    keepNames->setChecked(m_session->Settings().KeepNamesOnSend());
    // The setting is written before ShowName runs, so that the name is drawn with the new value in
    // force.
    connect(keepNames, &QAction::toggled, this, [this](bool on) {
        m_session->Settings().SetKeepNamesOnSend(on);
        ShowName();
    });
    sound->addSeparator();
    AddAction(sound, QStringLiteral("Ev&olve\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E), this, [this] { ShowEvolve(); });

    QMenu* library = m_menuBar->addMenu(QStringLiteral("&Library"));
    AddAction(library, QStringLiteral("Show &Library"), QKeySequence(Qt::CTRL | Qt::Key_L), this, [this] { ShowLibrary(); });
    AddAction(library, QStringLiteral("Ma&p"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), this, [this] { ShowMap(); });
    AddAction(library, QStringLiteral("L&ists\u2026"), QKeySequence(Qt::CTRL | Qt::Key_B), this, [this] { ShowLists(); });
    AddAction(library, QStringLiteral("Step &Through List\u2026"), QKeySequence(), this, [this] { ChooseStepList(); });
    // Not Ctrl+Alt+arrows: many window managers (openbox, Xfce) switch
    // desktops with them, and the window never sees the key. The media keys
    // too, for keyboards that have them.
    QAction* next = AddAction(library, QStringLiteral("&Next in List"), QKeySequence(Qt::ALT | Qt::Key_PageDown), this,
                              [this] { StepList(true); });
    // Replaces the single key passed to AddAction, so Alt+Page Down has to be repeated next to the
    // media key. The first key of the list is the one the menu displays. Previous in List is set
    // up the same way.
    next->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_PageDown), QKeySequence(Qt::Key_MediaNext)});
    QAction* previous = AddAction(library, QStringLiteral("Pre&vious in List"), QKeySequence(Qt::ALT | Qt::Key_PageUp),
                                  this, [this] { StepList(false); });
    previous->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_PageUp), QKeySequence(Qt::Key_MediaPrevious)});
    AddAction(library, QStringLiteral("&Star Current Sound"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
              [this] { StarCurrentSound(); });
    AddAction(library, QStringLiteral("Ta&gs of Current Sound\u2026"), QKeySequence(Qt::CTRL | Qt::Key_G), this,
              [this] { EditShownTags(); });
    AddAction(library, QStringLiteral("&Open Library File\u2026"), QKeySequence(), this, [this] { OnOpenLibraryFile(); });
    AddAction(library, QStringLiteral("&Merge Library\u2026"), QKeySequence(), this, [this] { OnMergeLibrary(); });
    // Kept in a local variable because the handler below has to enable or disable it; the handler
    // captures the pointer by value, so it outlives this method.
    QAction* repaired = AddAction(library, QStringLiteral("Save a &Repaired Copy\u2026"), QKeySequence(), this,
                                  [this] { OnSaveRepairedCopy(); });
    AddAction(library, QStringLiteral("&Back Up Now"), QKeySequence(), this, [this] { BackUpLibrary(); });
    // Only a library SQLite found damaged needs a repaired copy.
    connect(library, &QMenu::aboutToShow, this, [this, repaired] {
        // The state is asked for at each opening of the menu, since another library may have been
        // opened in between. That is enough for this command: it has no shortcut, so the menu is
        // the way to it.
        repaired->setEnabled(m_session->Library().IsDamaged());
    });

    QMenu* view = m_menuBar->addMenu(QStringLiteral("&View"));
    // Held in a member so that code outside this method can reach the check mark.
    m_envelopePanelAction = view->addAction(QStringLiteral("&Envelope Panel"));
    m_envelopePanelAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_envelopePanelAction->setCheckable(true);
    // Off at the first start, so the window opens at its own size.
    m_envelopePanelAction->setChecked(m_session->Settings().PanelShown(QStringLiteral("envelopes")));
    // Connected after the check mark is restored, so building the menu doesn't call
    // ShowEnvelopePanel. The handler runs from the first change of the mark onward.
    connect(m_envelopePanelAction, &QAction::toggled, this, [this](bool on) { ShowEnvelopePanel(on); });

    QMenu* midi = m_menuBar->addMenu(QStringLiteral("&MIDI"));
    m_chooseDevices = AddAction(midi, QStringLiteral("&Choose Devices\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                                this, [this] { OnChooseDevices(); });
    // Starts disabled, and with it its shortcut, because Qt ignores the keys of a disabled action.
    // Whoever enables m_chooseDevices later brings back both.
    m_chooseDevices->setEnabled(false);
    QAction* openWithLast = midi->addAction(QStringLiteral("&Open With the Last Devices Chosen"));
    openWithLast->setCheckable(true);
    openWithLast->setChecked(DeviceChoice::OpenWithLast());
    // This choice is read and stored through static functions of DeviceChoice, not through the
    // session's settings, so the handler captures nothing.
    connect(openWithLast, &QAction::toggled, this, [](bool on) { DeviceChoice::SetOpenWithLast(on); });
    AddAction(midi, QStringLiteral("&Monitor"), QKeySequence(), this, [this] { ShowMonitor(); });
    m_verifyAfterSend = midi->addAction(QStringLiteral("&Verify After Send"));
    m_verifyAfterSend->setCheckable(true);
    m_verifyAfterSend->setChecked(m_session->Settings().VerifyAfterSend());
    connect(m_verifyAfterSend, &QAction::toggled, this, [this](bool on) { m_session->Settings().SetVerifyAfterSend(on); });

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    AddAction(help, QStringLiteral("&Keyboard Shortcuts"), QKeySequence::HelpContents, this,
              [this] { ShowShortcuts(); });
    AddAction(help, QStringLiteral("&About Pelorin"), QKeySequence(), this, [this] {
        // The version fills %1 when the box is opened. PELORIN_VERSION has to be a string literal,
        // as QStringLiteral accepts nothing else.
        QMessageBox::about(this, QStringLiteral("About Pelorin"),
                           QStringLiteral("<p><b>Pelorin %1</b></p>"
                                          "<p>Random sounds and a sound editor for the Nord Lead 3 synthesizer.</p>"
                                          "<p>Every sound it shows is kept in its library; see the Library menu.</p>")
                               .arg(QStringLiteral(PELORIN_VERSION)));
    });
}

// Every shortcut of the menus, read from the actions themselves, so the list
// never disagrees with them.
void PelorinDlg::ShowShortcuts() {
    // The dialog lives on the stack and is built anew for each call, so it shows the keys the
    // actions have at that moment. Its child widgets are destroyed with it on return.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    // Starts with two columns and no rows; both loops below append their rows at the end.
    auto* table = new QTableWidget(0, 2, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Walks the menus of the bar and the actions directly in them. Submenus are not entered: the
    // entry of a submenu such as Randomize Like is seen as one action without keys and is passed
    // over.
    for (QAction* menuAction : m_menuBar->actions()) {
        const QMenu* menu = menuAction->menu();
        if (menu == nullptr) continue;
        for (const QAction* action : menu->actions()) {
            // Drops separators as well as commands that have no key, since neither has a shortcut.
            if (action->shortcuts().isEmpty()) continue;
            QStringList keys;
            // NativeText writes the keys the way the platform shows them in its own menus.
            for (const QKeySequence& key : action->shortcuts()) keys << key.toString(QKeySequence::NativeText);
            const int row = table->rowCount();
            table->insertRow(row);
            // Mnemonic marks must go, but a real "&&" must survive as one ampersand. "&Sound" and
            // "Randomize && S&end" first become "Sound → Randomize  Send", with two spaces where
            // the "&&" stood; replacing the double space by " & " gives "Sound → Randomize &
            // Send". A menu text with a double space of its own would gain an ampersand too, so
            // keep single spaces in them.
            QString text = menu->title() + QStringLiteral(" \u2192 ") + action->text();
            text.remove(QLatin1Char('&'));
            table->setItem(row, 0, new QTableWidgetItem(text.replace(QStringLiteral("  "), QStringLiteral(" & "))));
            // An action with several keys stays on one row, as with Send: "Ctrl+Return,
            // Ctrl+Enter".
            table->setItem(row, 1, new QTableWidgetItem(keys.join(QStringLiteral(", "))));
        }
    }
    // The keys no menu shows: the template's own, the parameter list's and
    // the Library window's.
    for (const auto& [what, keys] : {std::pair{"Randomize & Send (the default button)", "Enter"},
                                     std::pair{"Close the window", "Escape"},
                                     std::pair{"List: enter it from the Panic button", "Tab"},
                                     std::pair{"List: the row above or below", "Ctrl+Up, Ctrl+Down"},
                                     std::pair{"List: change the value", "Left, Right, Up, Down, Page Up, Page Down"},
                                     std::pair{"List: leave it", "Tab, Shift+Tab"},
                                     std::pair{"Library window: load the sound", "Enter"},
                                     std::pair{"Library window: load and send the sound", "Ctrl+Enter"},
                                     std::pair{"Library window: remove the selected sounds", "Delete"},
                                     std::pair{"Library window: bring removed sounds back", "Ctrl+Z"},
                                     std::pair{"Lists window: load the sound, load and send it", "Enter, Ctrl+Enter"},
                                     std::pair{"Lists window: move the selected sounds up or down", "Alt+Up, Alt+Down"},
                                     std::pair{"Lists window: take the selected sounds out of the list", "Delete"},
                                     std::pair{"Morph window: move 1 % or 10 %", "Left, Right, Page Up, Page Down"},
                                     std::pair{"Morph window: use the morphed sound", "Enter"},
                                     std::pair{"Differences window: revert the selected rows", "Delete"},
                                     std::pair{"Evolve window: play tile 1 to 10 on the synth", "1 to 9, 0"},
                                     std::pair{"Evolve window: pick the tile played last, or take its pick away", "Space"},
                                     std::pair{"Evolve window: breed from the picks", "B"},
                                     std::pair{"Evolve window: new children of the same parents", "R"},
                                     std::pair{"Evolve window: the generation before, the one after", "Backspace, Shift+Backspace"},
                                     std::pair{"Evolve window: show the tile in the main window", "Enter"},
                                     std::pair{"Map: load a sound", "Click"},
                                     std::pair{"Map: load, send and play a sound", "Double-click"},
                                     std::pair{"Map: walk to the nearest sound that way and load it",
                                               "Left, Right, Up, Down"},
                                     std::pair{"Map: move the map", "Ctrl+arrows, drag a point, middle drag"},
                                     std::pair{"Map: zoom in, out", "+, -, the wheel"},
                                     std::pair{"Map: show all of it", "Home"},
                                     std::pair{"Map: select sounds", "Drag on empty space, Shift+drag"}}) {
        // These rows follow the ones from the menus. The row must be inserted before its items are
        // set, because a QTableWidget doesn't take an item for a row it doesn't have. The texts
        // are written by hand, so a key changed in one of those windows has to be changed in the
        // list above as well.
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(what)));
        table->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(keys)));
    }
    // Done after the last row is in, because the widths are measured from the contents present at
    // the time. The key column then takes whatever width is left.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A Close button has the reject role, so it raises rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(480, 420);
    // Blocks until the dialog is closed. The result isn't needed, as nothing can be edited here.
    dialog.exec();
}

// The four values of the test note, in a small dialog.
void PelorinDlg::EditNote() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Test Note"));
    // Created without a parent; it gets its owner when it is added to the dialog's layout further
    // down.
    auto* form = new QFormLayout;
    // Makes one labelled number box and adds it as the next row, so the order of the calls is the
    // order on screen. The range is set before the value, because a QSpinBox starts with 0 to 99
    // and would cut a note of 100 down to 99. A value outside the new range is moved to its
    // nearest end: a velocity of 0 would show as 1.
    const auto spin = [&](const QString& label, int min, int max, int value, const QString& suffix = {}) {
        auto* box = new QSpinBox(&dialog);
        box->setRange(min, max);
        box->setValue(value);
        box->setSuffix(suffix);
        form->addRow(label, box);
        return box;
    };
    // A reference to the session's current note, used just to fill the boxes. The edited values
    // stay in the boxes until OK, so the session doesn't see a half-finished change.
    const TestNote& shown = m_session->Note();
    QSpinBox* note = spin(QStringLiteral("&Note (60 is middle C)"), 0, 127, shown.note);
    QSpinBox* velocity = spin(QStringLiteral("&Velocity"), 1, 127, shown.velocity);
    // A QSpinBox holds an int, so the millisecond count is cast. The range runs from 1 ms to 60000
    // ms, which is one minute.
    QSpinBox* length = spin(QStringLiteral("&Length"), 1, 60000, static_cast<int>(shown.length.count()), QStringLiteral(" ms"));
    QSpinBox* channel = spin(QStringLiteral("MIDI &channel"), 1, 16, shown.channel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Cancel and Escape both end here and leave the session's note as it was.
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog is still alive at this point, so the boxes can be read. The values are passed by
    // position as note, velocity, length and channel, and the length is turned back into
    // milliseconds. The channel is handed over as displayed, counted from 1 to 16, just as it was
    // read.
    m_session->SetNote({note->value(), velocity->value(), std::chrono::milliseconds(length->value()), channel->value()});
}
