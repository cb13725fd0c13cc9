// The window's part in what the session remembers: the library window, Back
// and Forward, and sounds from and to .syx files.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "LibraryWindow.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundFile.h"
#include "SoundSession.h"

namespace {

const QString kSyxFilter = QStringLiteral("SysEx files (*.syx);;All files (*)");

QString Text(const std::string& text) { return QString::fromStdString(text); }


}  // namespace

// Said once the window is up: at start-up, or after another library file.
// The status bar says it first, so that it is there when the box closes.
void PelorinDlg::TellLibraryProblem() {
    const QString problem = Text(m_session->LibraryProblem());
    const QString text = m_session->Library() != nullptr
                             ? problem
                             : QStringLiteral("The sound library could not be opened: ") + problem +
                                   QStringLiteral(". Pelorin works without it; Library > Open Library File picks "
                                                  "another.");
    m_status.Fail(text);
    ArmStatusTimer();
    m_warn(text);
}

void PelorinDlg::SetWarner(Warner warn) { m_warn = std::move(warn); }

void PelorinDlg::Warn(const QString& text) {
    QString sentence = text;
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    m_status.Fail(sentence);
    m_status.Paint();
    m_warn(text);
}

void PelorinDlg::UpdateHistoryActions() {
    if (m_back == nullptr) return;
    m_back->setEnabled(m_session->HistoryPos() + 1 < m_session->History().size());
    m_forward->setEnabled(m_session->HistoryPos() > 0);
}

void PelorinDlg::StepHistory(bool back) {
    if (!(back ? m_session->Back() : m_session->Forward())) return;
    m_status.Show(QStringLiteral("History: %1 of %2").arg(m_session->HistoryPos() + 1).arg(m_session->History().size()));
    ArmStatusTimer();
}

void PelorinDlg::OnBack() { StepHistory(true); }
void PelorinDlg::OnForward() { StepHistory(false); }

bool PelorinDlg::OpenSoundFile(const QString& path) {
    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(path.toStdString(), messages, error)) {
        m_status.Fail(QStringLiteral("Nothing was opened: ") + Text(error));
        m_warn(QStringLiteral("Nothing was opened.\n\n") + Text(error));
        ArmStatusTimer();
        return false;
    }
    std::size_t chosen = 0;
    if (messages.size() > 1) {
        QStringList names;
        for (std::size_t i = 0; i < messages.size(); ++i)
            names << QStringLiteral("%1: %2").arg(i + 1).arg(Text(Sound::FromMessage(messages[i].data(), messages[i].size())->Name()));
        bool ok = false;
        const QString pick = QInputDialog::getItem(this, QStringLiteral("Open"),
                                                   QStringLiteral("%1 holds %2 sounds. Open which?")
                                                       .arg(QFileInfo(path).fileName())
                                                       .arg(messages.size()),
                                                   names, 0, false, &ok);
        if (!ok) return false;
        chosen = static_cast<std::size_t>(names.indexOf(pick));
    }
    // The reader has judged every message: each is a whole sound.
    const Sound sound = *Sound::FromMessage(messages[chosen].data(), messages[chosen].size());
    m_session->ShowOpened(sound, QFileInfo(path).absoluteFilePath().toStdString());
    m_session->Settings().AddRecentFile(path);
    m_status.Show(QStringLiteral("Opened ") + QFileInfo(path).fileName());
    ArmStatusTimer();
    return true;
}

bool PelorinDlg::SaveSoundFile(const QString& path) {
    std::string error;
    if (!WriteSyxFile(path.toStdString(), {MessageBytes(m_session->Shown())}, error)) {
        m_status.Fail(QStringLiteral("The sound was not saved: ") + Text(error));
        m_warn(QStringLiteral("The sound was not saved.\n\n") + Text(error));
        ArmStatusTimer();
        return false;
    }
    m_session->Settings().AddRecentFile(path);
    m_status.Show(QStringLiteral("Saved ") + QFileInfo(path).fileName());
    ArmStatusTimer();
    return true;
}

// What Export Bank would write, or why there is nothing: asked before the
// user picks a file name.
static QString NothingToExport(SoundSession& session, LibraryWindow* window, std::vector<SoundId>& ids) {
    SoundLibrary* library = session.Library();
    if (library == nullptr) return QStringLiteral("There is no sound library to export from.");
    const LibraryResult<std::vector<SoundId>> found =
        SoundsToExport(*library, window != nullptr ? window->SelectedIds() : std::vector<SoundId>{});
    if (!found) return QStringLiteral("Nothing was exported: ") + Text(found.error().message);
    if (found->empty())
        return QStringLiteral("Nothing to export: star sounds (Library > Star Current Sound), or select them in "
                              "the Library window.");
    ids = *found;
    return {};
}

bool PelorinDlg::ExportBank(const QString& path) {
    std::vector<SoundId> ids;
    if (const QString nothing = NothingToExport(*m_session, m_libraryWindow, ids); !nothing.isEmpty()) {
        m_status.Fail(nothing);
        m_warn(nothing);
        ArmStatusTimer();
        return false;
    }
    const LibraryResult<std::size_t> written = m_session->Library()->ExportSyx(ids, path.toStdString());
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
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Open or Create a Library File"), QString(),
                                                      QStringLiteral("Pelorin libraries (*.sqlite);;All files (*)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) OpenLibraryFile(path);
}

bool PelorinDlg::OpenLibraryFile(const QString& path) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(path.toStdString());
    if (!opened) {
        const QString text = QStringLiteral("That library could not be opened; the one in use stays.\n\n") +
                             Text(opened.error().message);
        m_status.Fail(QStringLiteral("That library could not be opened: ") + Text(opened.error().message));
        m_warn(text);
        ArmStatusTimer();
        return false;
    }
    m_session->SetLibrary(std::move(*opened));
    if (m_session->LibraryProblem().empty()) m_status.Show(QStringLiteral("Library: ") + path);
    ArmStatusTimer();
    return true;
}

void PelorinDlg::ShowLibrary() {
    SoundLibrary* library = m_session->Library();
    if (library == nullptr) {
        const QString text = QStringLiteral("No sound library is open: ") + Text(m_session->LibraryProblem());
        m_status.Fail(text);
        m_warn(text);
        ArmStatusTimer();
        return;
    }
    if (m_libraryWindow == nullptr) {
        m_libraryWindow = new LibraryWindow(*library, this);
        connect(m_libraryWindow, &LibraryWindow::loadSound, this, [this](qint64 id) {
            const LibraryResult<void> loaded = m_session->LoadFromLibrary(id);
            if (!loaded) m_status.Fail(QStringLiteral("Not loaded: ") + Text(loaded.error().message));
            ArmStatusTimer();
        });
        connect(m_libraryWindow, &LibraryWindow::loadAndSendSound, this, [this](qint64 id) {
            const LibraryResult<void> loaded = m_session->LoadFromLibrary(id);
            if (!loaded) {
                m_status.Fail(QStringLiteral("Not loaded: ") + Text(loaded.error().message));
                ArmStatusTimer();
                return;
            }
            OnBnClickedSend();
        });
    }
    m_libraryWindow->show();
    m_libraryWindow->raise();
    m_libraryWindow->activateWindow();
}

void PelorinDlg::StarCurrentSound() {
    const LibraryResult<void> starred = m_session->StarShown();
    if (!starred) {
        const QString text = QStringLiteral("Not starred: ") + Text(starred.error().message);
        m_status.Fail(text);
        m_warn(text);
    } else {
        m_status.Show(QStringLiteral("Starred in the library"));
        if (m_libraryWindow != nullptr && m_libraryWindow->isVisible()) m_libraryWindow->Refresh();
    }
    ArmStatusTimer();
}

void PelorinDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void PelorinDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Opened once the drop is over: a chooser or a message box must not run
    // inside the drag's own event loop.
    const QString path = urls.front().toLocalFile();
    QTimer::singleShot(0, this, [this, path] { OpenSoundFile(path); });
}

void PelorinDlg::done(int result) {
    m_session->Leave();
    QDialog::done(result);
}
