// What the window remembers: every sound it shows or sends goes into the
// sound library; the history steps back through them (this run and earlier
// ones); sounds come from and go to .syx files.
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
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "LibraryWindow.h"
#include "NL3Patch.h"
#include "PelorinDlg.h"
#include "Random.h"
#include "SoundFile.h"

namespace {

// How far back the history reaches into earlier runs.
constexpr std::size_t kHistoryLength = 1000;
constexpr int kRecentFiles = 8;
const QString kRecentKey = QStringLiteral("files/recent");
const QString kSyxFilter = QStringLiteral("SysEx files (*.syx);;All files (*)");

Bytes MessageBytes(const Sound& sound) {
    const Sound::Message m = sound.ToMessage();
    return Bytes(m.begin(), m.end());
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void PelorinDlg::SetLibrary(std::unique_ptr<SoundLibrary> library, const QString& problem) {
    KeepEdited();
    delete m_libraryWindow;
    m_libraryWindow = nullptr;
    m_library = std::move(library);
    m_libraryProblem = problem;
    m_history.clear();
    m_historyPos = 0;
    if (m_library) {
        // As messages: only a sound that Back reaches is decoded.
        if (LibraryResult<std::vector<Bytes>> seen = m_library->RecentlySeen(kHistoryLength)) m_history = std::move(*seen);
        if (m_library->IsReadOnly()) m_libraryProblem = Text(m_library->ReadOnlyReason());
    }
    // The shown sound heads the history as soon as the window shows.
    Remember();
    if (!m_libraryProblem.isEmpty() && isVisible()) TellLibraryProblem();
}

// Said once the window is up: at start-up, or after another library file.
void PelorinDlg::TellLibraryProblem() {
    const QString text = m_library ? m_libraryProblem
                                   : QStringLiteral("The sound library could not be opened: ") + m_libraryProblem +
                                         QStringLiteral(". Pelorin works without it; Library > Open Library File "
                                                        "picks another.");
    ShowFailure(text);
    ArmStatusTimer();
    m_warn(text);
}

void PelorinDlg::SetWarner(Warner warn) { m_warn = std::move(warn); }

void PelorinDlg::Remember() {
    const Bytes shown = MessageBytes(m_sound);
    if (m_history.empty() || m_history.front() != shown) m_history.insert(m_history.begin(), shown);
    if (m_history.size() > kHistoryLength) m_history.pop_back();
    m_historyPos = 0;
    m_shownBase = m_sound;
    UpdateHistoryActions();
}

void PelorinDlg::Keep(const Bytes& message, const Origin& origin) {
    if (!m_library || m_library->IsReadOnly()) return;
    const LibraryResult<Stored> stored = m_library->Store(message, origin);
    if (!stored) {
        ShowFailure(StatusText() + QStringLiteral("; not kept in the library: ") + Text(stored.error().message));
        return;
    }
    m_keptId = stored->id;
    if (m_libraryWindow != nullptr && m_libraryWindow->isVisible()) m_libraryWindow->Refresh();
}

void PelorinDlg::KeepShown(const Origin& origin) {
    Remember();
    m_shownOrigin = origin;
    Keep(MessageBytes(m_sound), origin);
}

// Before the shown sound gives way to another: what the user made of it by
// hand is kept too.
void PelorinDlg::KeepEdited() {
    if (m_sound == m_shownBase) return;
    KeepShown(Origin::Edited());
}

Origin PelorinDlg::RandomOrigin() {
    // Panic builds patches, which reseed the generator: the count starts anew.
    if (LastSeed() != m_seed) {
        m_seed = LastSeed();
        m_draws = 0;
    }
    ++m_draws;
    const MorphSwitches morph{IsDlgButtonChecked(IDC_WHEEL_MORPH), IsDlgButtonChecked(IDC_ATOUCH_MORPH),
                              IsDlgButtonChecked(IDC_VELOCITY_MORPH), IsDlgButtonChecked(IDC_KEYBOARD_MORPH)};
    // The date as the name carries it ("24/05/17-123 RND").
    return Origin::Randomized(m_seed, m_draws, morph, m_sound.Name().substr(0, 8));
}

void PelorinDlg::UpdateHistoryActions() {
    if (m_back == nullptr) return;
    m_back->setEnabled(m_historyPos + 1 < m_history.size());
    m_forward->setEnabled(m_historyPos > 0);
}

void PelorinDlg::StepHistory(int delta) {
    KeepEdited();
    const auto pos = static_cast<std::ptrdiff_t>(m_historyPos) + delta;
    if (pos < 0 || pos >= static_cast<std::ptrdiff_t>(m_history.size())) return;
    m_historyPos = static_cast<std::size_t>(pos);
    const Bytes& message = m_history[m_historyPos];
    const std::optional<Sound> sound = Sound::FromMessage(message.data(), message.size());
    if (!sound) return;
    const Sound before = m_sound;
    ShowSound(*sound);
    m_shownBase = m_sound;
    RecordChange(before, delta > 0 ? QStringLiteral("Back") : QStringLiteral("Forward"));
    UpdateHistoryActions();
    SetStatusText(QStringLiteral("History: %1 of %2").arg(m_historyPos + 1).arg(m_history.size()), Paint::Later);
    ArmStatusTimer();
}

void PelorinDlg::OnBack() { StepHistory(+1); }
void PelorinDlg::OnForward() { StepHistory(-1); }

// Shows a sound that came from outside (a file, the library) as a command
// of its own, not sent.
void PelorinDlg::ShowFrom(const Sound& sound, const QString& what) {
    KeepEdited();
    const Sound before = m_sound;
    ShowSound(sound);
    RecordChange(before, what);
}

bool PelorinDlg::OpenSoundFile(const QString& path) {
    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(path.toStdString(), messages, error)) {
        m_warn(QStringLiteral("Nothing was opened.\n\n") + Text(error));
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
    ShowFrom(sound, QStringLiteral("Open ") + QFileInfo(path).fileName());
    KeepShown(Origin::OpenedFrom(QFileInfo(path).absoluteFilePath().toStdString()));
    AddRecentFile(path);
    SetStatusText(QStringLiteral("Opened ") + QFileInfo(path).fileName(), Paint::Later);
    ArmStatusTimer();
    return true;
}

bool PelorinDlg::SaveSoundFile(const QString& path) {
    std::string error;
    if (!WriteSyxFile(path.toStdString(), {MessageBytes(m_sound)}, error)) {
        m_warn(QStringLiteral("The sound was not saved.\n\n") + Text(error));
        return false;
    }
    AddRecentFile(path);
    SetStatusText(QStringLiteral("Saved ") + QFileInfo(path).fileName(), Paint::Later);
    ArmStatusTimer();
    return true;
}

bool PelorinDlg::ExportBank(const QString& path) {
    if (!m_library) {
        m_warn(QStringLiteral("There is no sound library to export from."));
        return false;
    }
    const LibraryResult<std::vector<SoundId>> ids =
        SoundsToExport(*m_library, m_libraryWindow != nullptr ? m_libraryWindow->SelectedIds() : std::vector<SoundId>{});
    if (!ids || ids->empty()) {
        m_warn(QStringLiteral("Nothing to export: star sounds (Library > Star Current Sound), or select them in "
                              "the Library window."));
        return false;
    }
    const LibraryResult<std::size_t> written = m_library->ExportSyx(*ids, path.toStdString());
    if (!written) {
        m_warn(QStringLiteral("Nothing was exported.\n\n") + Text(written.error().message));
        return false;
    }
    AddRecentFile(path);
    SetStatusText(QStringLiteral("Exported %1 sounds to %2").arg(*written).arg(QFileInfo(path).fileName()), Paint::Later);
    ArmStatusTimer();
    return true;
}

void PelorinDlg::AddRecentFile(const QString& path) {
    QSettings settings;
    QStringList recent = settings.value(kRecentKey).toStringList();
    const QString full = QFileInfo(path).absoluteFilePath();
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > kRecentFiles) recent.removeLast();
    settings.setValue(kRecentKey, recent);
}

void PelorinDlg::FillRecentFiles(QMenu* menu) {
    menu->clear();
    const QStringList recent = QSettings().value(kRecentKey).toStringList();
    for (const QString& path : recent)
        menu->addAction(QFileInfo(path).fileName(), this, [this, path] { OpenSoundFile(path); })->setToolTip(path);
    if (recent.isEmpty()) menu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
}

void PelorinDlg::OnOpen() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a Sound"), QString(), kSyxFilter);
    if (!path.isEmpty()) OpenSoundFile(path);
}

void PelorinDlg::OnSaveAs() {
    QString name = Text(m_sound.Name()).trimmed();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")), QStringLiteral("-"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Sound As"), name + QStringLiteral(".syx"), kSyxFilter);
    if (!path.isEmpty()) SaveSoundFile(path);
}

void PelorinDlg::OnExportBank() {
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
        m_warn(QStringLiteral("That library could not be opened; the one in use stays.\n\n") +
               Text(opened.error().message));
        return false;
    }
    SetLibrary(std::move(*opened));
    SetStatusText(QStringLiteral("Library: ") + path, Paint::Later);
    ArmStatusTimer();
    return true;
}

void PelorinDlg::ShowLibrary() {
    if (!m_library) {
        m_warn(QStringLiteral("No sound library is open: ") + m_libraryProblem);
        return;
    }
    if (m_libraryWindow == nullptr) {
        m_libraryWindow = new LibraryWindow(*m_library, this);
        // Shown as it came from the library, with where it came from first.
        const auto load = [this](const QByteArray& bytes, qint64 id) {
            const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
            const std::optional<Sound> sound = Sound::FromMessage(raw, static_cast<std::size_t>(bytes.size()));
            if (!sound) return false;
            ShowFrom(*sound, QStringLiteral("Load from Library"));
            Remember();
            const LibraryResult<LibrarySound> kept = m_library->Get(id);
            m_shownOrigin = kept ? kept->row.origin : Origin::Edited();
            return true;
        };
        connect(m_libraryWindow, &LibraryWindow::loadSound, this,
                [load](const QByteArray& bytes, qint64 id) { load(bytes, id); });
        connect(m_libraryWindow, &LibraryWindow::loadAndSendSound, this, [this, load](const QByteArray& bytes, qint64 id) {
            if (load(bytes, id)) OnBnClickedSend();
        });
    }
    m_libraryWindow->show();
    m_libraryWindow->raise();
    m_libraryWindow->activateWindow();
}

void PelorinDlg::StarCurrentSound() {
    if (!m_library || m_library->IsReadOnly()) {
        m_warn(QStringLiteral("No sound library to star in: ") + m_libraryProblem);
        return;
    }
    // The shown sound is kept (as it is now) and starred.
    KeepEdited();
    Keep(MessageBytes(m_sound), m_sound == m_shownBase ? m_shownOrigin : Origin::Edited());
    if (const LibraryResult<void> starred = m_library->SetStarred(m_keptId, true); !starred) {
        ShowFailure(QStringLiteral("Not starred: ") + Text(starred.error().message));
    } else {
        SetStatusText(QStringLiteral("Starred in the library"), Paint::Later);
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
    KeepEdited();
    QDialog::done(result);
}
