// The window's part in what the session remembers: the library window, Back
// and Forward, and sounds from and to .syx files.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <thread>

#include "CardTip.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "LibraryService.h"
#include "MapWindow.h"
#include "PelorinCore.h"
#include "ListCut.h"
#include "OutcomeText.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundChooser.h"
#include "SoundFile.h"
#include "SoundScan.h"
#include "SoundSession.h"
#include "TagsDialog.h"

namespace {

// Qt separates the entries of a filter with ";;" and takes the patterns from the parentheses. A
// filter narrows what a file dialog lists and checks nothing: with "All files" any name can come
// back, so OpenSoundFile judges a file by what its listing finds in it.
const QString kSyxFilter = QStringLiteral("SysEx files (*.syx);;All files (*)");
const QString kLibraryFilter = QStringLiteral("Pelorin libraries (*.sqlite);;All files (*)");

// Takes the bytes as UTF-8, as QString::toStdString writes them, so paths and messages keep their
// accents on the way to the library code and back.
QString Text(const std::string& text) { return QString::fromStdString(text); }


}  // namespace

// Said once the window is up: at start-up, or after another library file.
// The status bar says it first, so that it is there when the box closes.
void PelorinDlg::TellLibraryProblem() {
    // A library can be open and still have a problem to report, so there are two wordings. An open
    // one gets its problem as a sentence of its own; a closed one also gets what still works and
    // where to pick another file.
    const QString problem = Text(m_session->Library().Problem());
    const QString text = m_session->Library().IsOpen()
                             ? Text(outcome::Sentence(m_session->Library().Problem()))
                             : QStringLiteral("The sound library could not be opened: ") + problem +
                                   QStringLiteral(". Pelorin works without it; Library > Open Library File picks "
                                                  "another.");
    m_status.Fail(text);
    ArmStatusTimer();
    m_warn(text);
}

// The function must not be empty: the methods here call m_warn without a check, and calling an
// empty std::function throws std::bad_function_call.
void PelorinDlg::SetWarner(Warner warn) { m_warn = std::move(warn); }

// Makes a sentence of a message that may begin in lower case: "no such port" becomes "No such
// port". The test for empty text comes first because an empty string has no first character to
// change. Unlike LibraryFailed, this does not arm the status timer.
void PelorinDlg::Warn(const QString& text) {
    QString sentence = text;
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    m_status.Fail(sentence);
    m_status.Paint();
    m_warn(sentence);
}

// Position 0 is the newest end of the history: Back goes to pos + 1 and Forward to pos - 1. With 3
// entries at position 0, Back leads to entry 1 and Forward is disabled. There pos - 1 wraps round
// to a huge number, which does no harm because the lambda reads history[to] only when `enabled` is
// true.
void PelorinDlg::UpdateHistoryActions() {
    if (m_back == nullptr) return;
    const std::vector<Bytes>& history = m_session->History();
    const std::size_t pos = m_session->HistoryPos();
    // Each step shows the card of the sound it goes to.
    const auto tip = [&](QAction* action, bool enabled, std::size_t to, const QString& verb) {
        action->setEnabled(enabled);
        std::optional<Sound> sound;
        if (enabled) sound = Sound::FromMessage(history[to].data(), history[to].size());
        // A disabled action, or an entry that does not parse as a sound, gets its plain menu text
        // as the tip, without the mnemonic "&". text() returns a copy, so the action's own label
        // keeps its mnemonic.
        action->setToolTip(sound ? CardToolTip(QStringLiteral("%1 to \"%2\"").arg(verb, Text(sound->Name()).trimmed()), *sound)
                                 : action->text().remove(QLatin1Char('&')));
    };
    tip(m_back, pos + 1 < history.size(), pos + 1, QStringLiteral("Back"));
    tip(m_forward, pos > 0, pos - 1, QStringLiteral("Forward"));
}

// When the session cannot step that way, the status bar stays as it is. The position counts from 0
// and the text from 1, so position 1 of 3 entries reads "History: 2 of 3".
void PelorinDlg::StepHistory(bool back) {
    if (!(back ? m_session->Back() : m_session->Forward())) return;
    m_status.Show(QStringLiteral("History: %1 of %2").arg(m_session->HistoryPos() + 1).arg(m_session->History().size()));
    ArmStatusTimer();
}

void PelorinDlg::OnBack() { StepHistory(true); }
void PelorinDlg::OnForward() { StepHistory(false); }

// Reads the file's listing on a worker thread under a progress dialog with
// Cancel: a big file or a FIFO nobody writes into never freezes the window.
// A local event loop keeps the call synchronous for its callers.
static SoundListing ListWithProgress(QWidget* parent, const QString& path) {
    QProgressDialog progress(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()),
                             QStringLiteral("Cancel"), 0, 1000, parent);
    // The local event loop below keeps handling input, so the dialog is modal to its window:
    // otherwise the user could start another command there while this one is still waiting.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Atomic because two threads use it: the Cancel button sets it on the window's thread while
    // the worker runs. Cancel does not end the wait by itself; the loop runs on until
    // ListSoundFile returns.
    std::atomic<bool> cancel{false};
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    QEventLoop loop;
    SoundListing listing;
    // Progress is scaled to thousandths, so 512 of 2048 bytes gives 250 of 1000. A total of 0
    // means the size is not known; a maximum of 0 then makes Qt show a busy bar, and the division
    // by zero is avoided.
    const ScanControl control{[&progress](std::uint64_t done, std::uint64_t total) {
                                  const int value = total == 0 ? 0 : static_cast<int>(done * 1000 / total);
                                  const int maximum = total == 0 ? 0 : 1000;
                                  // Widgets may be touched only on the window's thread, so the
                                  // update is queued to it. The numbers are captured by value
                                  // because the callback has returned by the time they are used.
                                  // With the dialog as context, updates still queued when it is
                                  // destroyed are dropped.
                                  QMetaObject::invokeMethod(
                                      &progress,
                                      [&progress, value, maximum] {
                                          progress.setMaximum(maximum);
                                          progress.setValue(value);
                                      },
                                      Qt::QueuedConnection);
                              },
                              &cancel};
    // The worker uses this function's locals by reference, which holds because the function does
    // not return before join().
    std::thread worker([&] {
        listing = ListSoundFile(path.toStdString(), control);
        // The quit is queued so that it also works when the worker finishes before loop.exec() has
        // begun. A direct quit() at that moment would be lost, and the loop would then wait for
        // ever.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Joined before `listing` is read, so the worker's writes to it are complete and visible here.
    // Destroying a std::thread that is still joinable would end the program.
    worker.join();
    return listing;
}

// "skipped 3 bytes at 0x10: ...", one line for each part that was no sound.
static QString SkippedNote(const ScanReport& report) {
    // Offsets are printed in decimal: a skip at offset 16 reads "at byte 16: " and then its
    // reason. The callers take an empty result to mean that nothing was skipped.
    QStringList lines;
    for (const ScanSkip& skip : report.skipped)
        lines << QStringLiteral("at byte %1: %2").arg(skip.offset).arg(QString::fromStdString(skip.reason));
    return CutList(lines, report.moreSkipped);
}

// Works in three steps: list the file, pick an entry, load that entry. The session is not touched
// until all three have succeeded, so each early return leaves the shown sound and the recent files
// as they were.
bool PelorinDlg::OpenSoundFile(const QString& path) {
    const SoundListing listing = ListWithProgress(this, path);
    if (listing.entries.empty()) {
        const QString why = listing.report.fault ? Text(listing.report.fault->Message())
                                                 : QStringLiteral("%1 holds no sound").arg(QFileInfo(path).fileName());
        const QString skipped = SkippedNote(listing.report);
        m_status.Fail(QStringLiteral("Nothing was opened: ") + why);
        m_warn(QStringLiteral("Nothing was opened.\n\n") + why +
               (skipped.isEmpty() ? QString() : QStringLiteral("\n\n") + skipped));
        ArmStatusTimer();
        return false;
    }
    // A file with one sound opens it without asking. The chooser's lines are numbered from 1 for
    // the reader, while `chosen` is a position from 0: the line "2: ..." is entry 1.
    std::size_t chosen = 0;
    if (listing.entries.size() > 1) {
        QStringList names;
        for (std::size_t i = 0; i < listing.entries.size(); ++i)
            names << QStringLiteral("%1: %2").arg(i + 1).arg(Text(listing.entries[i].name));
        const std::optional<std::size_t> pick = SoundChooser::Choose(
            this, QStringLiteral("%1 holds %2 sounds. Open which?").arg(QFileInfo(path).fileName()).arg(listing.entries.size()),
            names);
        // Cancelling the chooser returns false like a failure, but it is the user's choice, so
        // neither the status bar nor a box says anything.
        if (!pick) return false;
        chosen = *pick;
    }
    // The listing served to name the entries; the chosen sound is read from it here, and that can
    // still fail. The error is then told like that of a file with no sounds.
    ReadError error;
    const std::optional<Sound> sound = LoadListedSound(listing, chosen, error);
    if (!sound) {
        m_status.Fail(QStringLiteral("Nothing was opened: ") + Text(error.Message()));
        m_warn(QStringLiteral("Nothing was opened.\n\n") + Text(error.Message()));
        ArmStatusTimer();
        return false;
    }
    m_session->ShowOpened(*sound, QFileInfo(path).absoluteFilePath().toStdString());
    m_session->Settings().AddRecentFile(path);
    // The sounds stand; what was no sound (or why reading stopped) is said too.
    QString note = SkippedNote(listing.report);
    // The fault goes on a line of its own above the skipped parts, since it tells why reading
    // stopped.
    if (listing.report.fault) note.prepend(Text(listing.report.fault->Message()) + QLatin1Char('\n'));
    if (note.isEmpty()) {
        m_status.Show(QStringLiteral("Opened ") + QFileInfo(path).fileName());
    } else {
        // The sound is open and the call returns true, yet the note is set with Fail, because a
        // failure stays in the status bar until the next command. The bar has one line, so the
        // copy made for it has "; " in place of line breaks; the box keeps the breaks.
        const QString text = QStringLiteral("Opened %1; parts that are no sound were skipped:\n").arg(QFileInfo(path).fileName()) + note;
        m_status.Fail(QString(text).replace(QLatin1Char('\n'), QStringLiteral("; ")));
        m_warn(text);
    }
    ArmStatusTimer();
    return true;
}

bool PelorinDlg::SaveSoundFile(const QString& path) {
    // Qt's dialog has asked before replacing.
    const WriteResult written = m_session->SaveShown(path.toStdString());
    if (!written) {
        m_status.Fail(QStringLiteral("The sound was not saved: ") + Text(written.Message()));
        m_warn(QStringLiteral("The sound was not saved.\n\n") + Text(written.Message()));
        ArmStatusTimer();
        return false;
    }
    // Added after the write has succeeded, so a save that failed leaves no entry in the recent
    // files.
    m_session->Settings().AddRecentFile(path);
    m_status.Show(QStringLiteral("Saved ") + QFileInfo(path).fileName());
    ArmStatusTimer();
    return true;
}

// What Export Bank would write, or why there is nothing: asked before the
// user picks a file name.
static QString NothingToExport(SoundSession& session, LibraryWindow* window, std::vector<SoundId>& ids) {
    // Returns an empty text when there is something to export, and only then fills `ids`. Before
    // the Library window has been made there is no selection, so an empty one is passed and the
    // starred sounds are what counts.
    const LibraryService& library = session.Library();
    if (!library.IsOpen()) return QStringLiteral("There is no sound library to export from.");
    const LibraryResult<std::vector<SoundId>> found =
        SoundsToExport(library, window != nullptr ? window->SelectedIds() : std::vector<SoundId>{});
    if (!found) return QStringLiteral("Nothing was exported: ") + Text(found.error().message);
    if (found->empty())
        return QStringLiteral("Nothing to export: star sounds (Library > Star Current Sound), or select them in "
                              "the Library window.");
    ids = *found;
    return {};
}

// Makes the same check as OnExportBank, because it can be called directly with a path and must
// then also explain an empty export. The selection is read again for the write itself, so the file
// holds what is selected at that moment.
bool PelorinDlg::ExportBank(const QString& path) {
    std::vector<SoundId> ids;
    if (const QString nothing = NothingToExport(*m_session, m_libraryWindow, ids); !nothing.isEmpty()) {
        m_status.Fail(nothing);
        m_warn(nothing);
        ArmStatusTimer();
        return false;
    }
    const LibraryResult<std::size_t> written = ExportBankTo(
        m_session->Library(), m_libraryWindow != nullptr ? m_libraryWindow->SelectedIds() : std::vector<SoundId>{},
        path.toStdString());
    if (!written) {
        m_status.Fail(QStringLiteral("Nothing was exported: ") + Text(written.error().message));
        m_warn(QStringLiteral("Nothing was exported.\n\n") + Text(written.error().message));
        ArmStatusTimer();
        return false;
    }
    m_session->Settings().AddRecentFile(path);
    m_status.Show(QStringLiteral("Exported %1 sounds to %2").arg(*written).arg(QFileInfo(path).fileName()));
    ArmStatusTimer();
    return true;
}

// Builds the menu anew on each call, and clear() removes the entries of the last one. Each action
// keeps its own copy of the path, since `recent` is gone when the action is triggered. Entries
// show the bare file name, so the tip carries the full path to tell two files of one name apart.
void PelorinDlg::FillRecentFiles(QMenu* menu) {
    menu->clear();
    const QStringList recent = m_session->Settings().RecentFiles();
    for (const QString& path : recent)
        menu->addAction(QFileInfo(path).fileName(), this, [this, path] { OpenSoundFile(path); })->setToolTip(path);
    if (recent.isEmpty()) menu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
}

void PelorinDlg::OnOpen() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a Sound"), QString(), kSyxFilter);
    if (!path.isEmpty()) OpenSoundFile(path);
}

void PelorinDlg::OnSaveAs() {
    QString name = Text(m_session->Shown().Name()).trimmed();
    // Each character outside letters, digits, space, "_" and "-" becomes "-", so "Bass/Lead 2" is
    // offered as "Bass-Lead 2.syx". Left in, the slash would be read as a folder.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")), QStringLiteral("-"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Sound As"), name + QStringLiteral(".syx"), kSyxFilter);
    if (!path.isEmpty()) SaveSoundFile(path);
}

void PelorinDlg::OnExportBank() {
    std::vector<SoundId> ids;
    if (const QString nothing = NothingToExport(*m_session, m_libraryWindow, ids); !nothing.isEmpty()) {
        m_status.Fail(nothing);
        m_warn(nothing);
        ArmStatusTimer();
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Bank"), QStringLiteral("bank.syx"), kSyxFilter);
    if (!path.isEmpty()) ExportBank(path);
}

void PelorinDlg::OnOpenLibraryFile() {
    // A save dialog, because it accepts the name of a file that does not exist yet, as creating a
    // library needs. The overwrite question is turned off since an existing file is opened, not
    // replaced.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Open or Create a Library File"), QString(), kLibraryFilter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) OpenLibraryFile(path);
}

bool PelorinDlg::OpenLibraryFile(const QString& path) {
    const LibraryResult<void> opened = m_session->Library().OpenFile(path.toStdString());
    if (!opened) {
        const QString text = QStringLiteral("That library could not be opened; the one in use stays.\n\n") +
                             Text(opened.error().message);
        m_status.Fail(QStringLiteral("That library could not be opened: ") + Text(opened.error().message));
        m_warn(text);
        ArmStatusTimer();
        return false;
    }
    // A file can open and still leave a problem to report. The plain "Library: ..." line is then
    // left out, so that it does not cover the message about the problem.
    if (m_session->Library().Problem().empty()) m_status.Show(QStringLiteral("Library: ") + path);
    ArmStatusTimer();
    return true;
}

// `what` comes without closing punctuation, which is added here: "No backup was made" is followed
// by a colon in the status bar, and by a full stop and a blank line in the box.
void PelorinDlg::LibraryFailed(const QString& what, const std::string& why) {
    m_status.Fail(what + QStringLiteral(": ") + Text(why));
    m_warn(what + QStringLiteral(".\n\n") + Text(why));
    ArmStatusTimer();
}

void PelorinDlg::OnMergeLibrary() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Merge Library"), QString(), kLibraryFilter);
    if (!path.isEmpty()) MergeLibrary(path);
}

bool PelorinDlg::MergeLibrary(const QString& path) {
    LibraryService& library = m_session->Library();
    const LibraryResult<MergeReport> merged = library.Merge(path.toStdString());
    if (!merged) {
        LibraryFailed(QStringLiteral("Nothing was merged"), merged.error().message);
        return false;
    }
    m_status.Show(QStringLiteral("Merged %1 sounds: %2 new, %3 sightings added; %4 skipped")
                      .arg(merged->sounds)
                      .arg(merged->added)
                      .arg(merged->sightings)
                      .arg(merged->skipped.size()));
    // Skipped sounds do not make the merge a failure: the status bar gives their number, the box
    // their reasons, and the call still returns true.
    if (!merged->skipped.empty()) {
        QStringList why;
        for (const std::string& skip : merged->skipped) why << Text(skip);
        m_warn(QStringLiteral("Some sounds were not merged:\n") + CutList(why));
    }
    // Trouble with the backup is added after the merge's own result is shown, so the status bar
    // tells both. The merge stands and the call returns true.
    if (const std::string problem = library.TakeBackupProblem(); !problem.empty()) m_status.AddFailure(Text(problem));
    ArmStatusTimer();
    return true;
}

void PelorinDlg::OnSaveRepairedCopy() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save a Repaired Copy"),
                                                      QStringLiteral("repaired.sqlite"), kLibraryFilter);
    if (!path.isEmpty()) SaveRepairedCopy(path);
}

bool PelorinDlg::SaveRepairedCopy(const QString& path) {
    const LibraryResult<std::int64_t> saved = m_session->Library().SaveRepairedCopy(path.toStdString());
    if (!saved) {
        LibraryFailed(QStringLiteral("No copy was saved"), saved.error().message);
        return false;
    }
    // The path is put in last, so a "%1" in a folder name is not mistaken for a place marker.
    m_status.Show(QStringLiteral("Saved a repaired copy with %1 sounds to %2").arg(*saved).arg(path));
    ArmStatusTimer();
    return true;
}

bool PelorinDlg::BackUpLibrary() {
    const LibraryResult<std::string> backup = m_session->Library().Backup();
    if (!backup) {
        LibraryFailed(QStringLiteral("No backup was made"), backup.error().message);
        return false;
    }
    m_status.Show(QStringLiteral("Backed up the library to ") + Text(*backup));
    ArmStatusTimer();
    return true;
}

// ShowLibrary and ShowMap ask this first, so without an open library they make no window.
bool PelorinDlg::LibraryOpenOrSay() {
    const LibraryService& library = m_session->Library();
    if (library.IsOpen()) return true;
    const QString text = QStringLiteral("No sound library is open: ") + Text(library.Problem());
    m_status.Fail(text);
    m_warn(text);
    ArmStatusTimer();
    return false;
}

void PelorinDlg::ShowLibrary() {
    LibraryService& library = m_session->Library();
    if (!LibraryOpenOrSay()) return;
    // The window is made on first use and then kept. The connections belong inside this branch:
    // made on each call, they would load a chosen sound several times over.
    if (m_libraryWindow == nullptr) {
        m_libraryWindow = new LibraryWindow(library, m_session->UndoStack(), this);
        connect(m_libraryWindow, &LibraryWindow::loadSound, this, [this](qint64 id) { LoadChosen(id, false); });
        connect(m_libraryWindow, &LibraryWindow::loadAndSendSound, this, [this](qint64 id) { LoadChosen(id, true); });
        // Runs when the window asks for related sounds, not now. Each request calls Load() first
        // and gives an error while the sounds are not ready; an empty Problem() then means that
        // reading is still going on, a filled one that it failed.
        m_libraryWindow->SetRelatedSource(
            [this](LibraryWindow::Related related) -> LibraryResult<std::vector<SoundId>> {
                LibrarySounds& sounds = Sounds();
                sounds.Load();
                if (!sounds.IsReady()) {
                    const std::string why = sounds.Problem().toStdString();
                    return LibraryError{LibraryFailure::Busy, why.empty() ? "reading the library..."
                                                                          : "the library could not be read: " + why};
                }
                if (related == LibraryWindow::Related::SameSoundOtherName) return sounds.SameSoundOtherName();
                // No value means that the shown sound is not in the library, so there is nothing
                // to compare from. That differs from an empty list, which is passed on as a result
                // without neighbours.
                std::optional<std::vector<SoundId>> nearest = sounds.MoreLikeShown();
                if (!nearest)
                    return LibraryError{LibraryFailure::NotFound,
                                        "the shown sound is not in the library: send or star it, and it is"};
                return std::move(*nearest);
            });
    }
    m_libraryWindow->show();
    // show() does nothing for a window that is already visible, so these two bring it to the front
    // and give it the focus.
    m_libraryWindow->raise();
    m_libraryWindow->activateWindow();
}

void PelorinDlg::LoadChosen(qint64 id, bool send, bool play) {
    // The map's double click follows its click: the sound is there already,
    // and loading it again would make an undo step that changes nothing.
    if (!send || m_session->KeptId() != id || m_session->ShownIsEdited()) {
        const LibraryResult<void> loaded = m_session->LoadFromLibrary(id);
        if (!loaded) {
            // Returns before the send below, since the window still shows the earlier sound and
            // that one would go to the synth.
            m_status.Fail(QStringLiteral("Not loaded: ") + Text(loaded.error().message));
            ArmStatusTimer();
            return;
        }
    }
    if (send)
        SendShown(play);
    else
        ArmStatusTimer();
}

void PelorinDlg::RefreshLibraryWindow() {
    if (m_libraryWindow != nullptr && m_libraryWindow->isVisible()) m_libraryWindow->Refresh();
}

void PelorinDlg::ShowMap() {
    if (!LibraryOpenOrSay()) return;
    if (m_mapWindow == nullptr) {
        m_mapWindow = new MapWindow(*m_session, Sounds(), this);
        connect(m_mapWindow, &MapWindow::loadSound, this, [this](qint64 id) { LoadChosen(id, false); });
        // A double click on the map also plays the sound once it is sent; the Library window's
        // load and send leaves `play` at false.
        connect(m_mapWindow, &MapWindow::loadAndSendSound, this, [this](qint64 id) { LoadChosen(id, true, true); });
    }
    m_mapWindow->show();
    m_mapWindow->raise();
    m_mapWindow->activateWindow();
}

void PelorinDlg::StarCurrentSound() {
    const LibraryResult<void> starred = m_session->StarShown();
    if (!starred) {
        const QString text = QStringLiteral("Not starred: ") + Text(starred.error().message);
        m_status.Fail(text);
        m_warn(text);
    } else {
        m_status.Show(QStringLiteral("Starred in the library"));
    }
    ArmStatusTimer();
}

void PelorinDlg::EditShownTags() {
    LibraryService& library = m_session->Library();
    const auto fail = [this](const std::string& why) {
        const QString text = QStringLiteral("Tags not changed: ") + Text(why);
        m_status.Fail(text);
        m_warn(text);
        ArmStatusTimer();
    };
    // A sound that is not in the library yet is put there first, because tags belong to a library
    // entry. This comes before the dialog opens, so cancelling leaves the tags alone but does not
    // take the sound out again.
    const LibraryResult<SoundId> id = m_session->ShownInLibrary();
    if (!id) return fail(id.error().message);
    const LibraryResult<SoundLabels> labels = library.Labels(*id);
    if (!labels) return fail(labels.error().message);
    // The labels in use across the library, with their counts, go to the dialog beside the sound's
    // own.
    const LibraryResult<std::vector<LabelCount>> known = library.LabelCounts();
    if (!known) return fail(known.error().message);
    TagsDialog dialog(QString::fromStdString(m_session->Shown().Name()), *labels, *known, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Tags and category are separate writes, and each is made only when the dialog changed that
    // part. The tags go first, and a failure there returns before the category is touched.
    if (!dialog.Added().empty() || !dialog.Removed().empty())
        if (const LibraryResult<void> tagged = library.Tag({*id}, dialog.Added(), dialog.Removed()); !tagged)
            return fail(tagged.error().message);
    if (dialog.CategoryChanged())
        if (const LibraryResult<void> set = library.SetCategory({*id}, dialog.Category()); !set)
            return fail(set.error().message);
    m_status.Show(QStringLiteral("Tags kept in the library"));
    ArmStatusTimer();
}

void PelorinDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dragged files counts, here and in dropEvent. Without the accepted
    // proposal Qt delivers no drop, so web links and plain text are turned away at this point.
    if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void PelorinDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Opened once the drop is over: a chooser or a message box must not run
    // inside the drag's own event loop.
    const QString path = urls.front().toLocalFile();
    // The path is copied because the event and its data do not outlive the handler. With `this` as
    // context, the call is dropped if the window is destroyed before the timer fires.
    QTimer::singleShot(0, this, [this, path] { OpenSoundFile(path); });
}

void PelorinDlg::done(int result) {
    // Comes before QDialog::done, which hides the window and lets exec() return: the session keeps
    // an edited sound while the window is still up.
    m_session->Leave();
    QDialog::done(result);
}
