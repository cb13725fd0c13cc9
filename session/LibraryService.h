#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EvolveRun.h"
#include "FileIo.h"
#include "LibraryTypes.h"
#include "SoundScan.h"

class SoundLibrary;

// The sound library as the program's windows and sessions use it: the only
// code that writes the library file, and the one place every view hears
// from when sounds come, go or change. Views read through it too, but
// never hold the library itself, so a library opened in place of another
// reaches every one of them at once.
//
// A library it is given is checked (SQLite's check and the search index's)
// and backed up for the day on a thread of their own, each over a connection
// of its own, so a large library never freezes the window; a write waits
// only when the check has not finished yet.
//
// Each write that changes what a view shows is followed by one of the
// change signals. Another program's commits (pelorin-cli keeping sounds
// while the window runs) are noticed by polling SQLite's data_version and
// said by changedElsewhere(): views read again what they show.
class LibraryService : public QObject {
    Q_OBJECT
public:
    // How often the file is asked whether another program wrote to it.
    static constexpr int kPollMs = 1000;
    // How often a check or backup under way is looked at.
    static constexpr int kSettleMs = 50;

    explicit LibraryService(QObject* parent = nullptr);
    ~LibraryService() override;

    LibraryService(const LibraryService&) = delete;
    LibraryService& operator=(const LibraryService&) = delete;

    // Opens the file at `path` in place of the library in use; when it cannot
    // be opened the one in use stays and the error says why.
    LibraryResult<void> OpenFile(const std::string& path);
    // The library to use from now on; none, with the reason, when none could
    // be opened: the program works without one.
    void Use(std::unique_ptr<SoundLibrary> library, const std::string& problem = {});

    bool IsOpen() const { return m_library != nullptr; }
    // Whether sounds can be kept: a library is open and may be written.
    bool IsWritable() const;
    bool IsDamaged() const;
    // Why there is no library, or why it is read-only; empty when neither.
    const std::string& Problem() const { return m_problem; }
    // The file's path; empty without a library.
    std::string Path() const;
    // The files no export or saved sound may write over.
    std::vector<ProtectedFile> ProtectedFiles() const;

    // Reads. Without a library each fails as CannotOpen with the reason.
    LibraryResult<LibrarySound> Get(SoundId id) const;
    LibraryResult<std::vector<Sighting>> Sightings(SoundId id) const;
    LibraryResult<std::vector<SoundRow>> List(const ListQuery& query, const SoundRow* after, std::size_t limit) const;
    LibraryResult<std::int64_t> Count(const ListQuery& query) const;
    LibraryResult<std::vector<SoundId>> FoundIds(const ListQuery& query) const;
    LibraryResult<std::vector<SoundId>> StarredIds() const;
    LibraryResult<std::vector<Bytes>> RecentlySeen(std::size_t limit) const;
    // Writes sounds into a .syx file (never one of the library's own).
    LibraryResult<std::size_t> ExportSyx(const std::vector<SoundId>& ids, const std::string& path) const;
    // Copies of the library: they leave the library itself as it is.
    LibraryResult<std::string> Backup() const;
    LibraryResult<std::int64_t> SaveRepairedCopy(const std::string& target) const;
    // What went wrong with the day's backup, once.
    std::string TakeBackupProblem();

    // Writes: each says what it changed through the signals below.
    // Keeps a sound with its origin; the same bytes again add a sighting.
    // `shown`: a sound the main window showed, which its history steps through.
    LibraryResult<Stored> Keep(const Bytes& message, const Origin& origin, bool shown);
    // An Evolve candidate with everything that makes it again, the candidate
    // itself as `asSent` when it went to the synth under that name.
    LibraryResult<SoundId> KeepCandidate(EvolveRun& run, CandidateRef ref, const Origin& startOrigin,
                                         const std::optional<Bytes>& asSent = std::nullopt);
    LibraryResult<void> SetStarred(const std::vector<SoundId>& ids, bool starred);
    LibraryResult<void> SetNote(SoundId id, const std::string& note);
    LibraryResult<std::vector<RemovedSound>> Remove(const std::vector<SoundId>& ids);
    LibraryResult<std::vector<SoundId>> Restore(const std::vector<RemovedSound>& removed);
    LibraryResult<ImportReport> Import(const std::vector<std::string>& paths, const ScanControl& control = {});
    LibraryResult<MergeReport> Merge(const std::string& otherPath);

    // Tags and categories (each followed by soundsChanged), and what a view
    // shows of them.
    LibraryResult<void> Tag(const std::vector<SoundId>& ids, const std::vector<std::string>& add,
                            const std::vector<std::string>& remove);
    LibraryResult<void> SetCategory(const std::vector<SoundId>& ids, const std::string& category);
    LibraryResult<SoundLabels> Labels(SoundId id) const;
    LibraryResult<std::vector<LabelCount>> LabelCounts() const;
    LibraryResult<std::vector<SoundId>> LabelledIds(const std::string& label) const;
    LibraryResult<std::vector<SoundCategory>> Categories() const;
    LibraryResult<std::vector<CategoryCandidate>> CategoryCandidates(const std::vector<SoundId>& ids = {}) const;

    // Lists (each write followed by listsChanged with the list's name).
    LibraryResult<std::vector<SoundListInfo>> Lists() const;
    LibraryResult<std::vector<SoundId>> ListSounds(const std::string& list) const;
    LibraryResult<void> AddToList(const std::string& list, const std::vector<SoundId>& ids);
    LibraryResult<void> MoveInList(const std::string& list, SoundId id, std::int64_t position);
    LibraryResult<void> RemoveFromList(const std::string& list, const std::vector<SoundId>& ids);
    LibraryResult<void> DeleteList(const std::string& list);

    // Asks the file at once whether another program wrote to it (the timer
    // does so every kPollMs).
    void Poll();
    // Waits for the check of the library (and takes its verdict) and the
    // day's backup, when they are under way.
    void Settle();

signals:
    // Before the library goes (views that read from it let go), and after
    // another one (or none) took its place.
    void closing();
    void replaced();
    // Sounds new to the library.
    void soundsAdded(const std::vector<SoundId>& ids);
    // A sound already there was seen again.
    void soundSeen(SoundId id);
    void soundsRemoved(const std::vector<SoundId>& ids);
    // Stars, notes, tags or categories changed.
    void soundsChanged(const std::vector<SoundId>& ids);
    // A list was made, changed or deleted (its name as the user wrote it).
    void listsChanged(const QString& list);
    // Another program changed the file: read again what is shown.
    void changedElsewhere();
    // The check found the library damaged: it is read-only from now on, and
    // Problem() says why.
    void turnedReadOnly();
    // The day's backup could not be made.
    void backupFailed(const QString& reason);

private:
    LibraryError NoLibrary() const;
    void Said(const LibraryResult<Stored>& stored);
    void RememberVersion();
    // The check's verdict, on the window's thread; then the day's backup.
    void TakeVerdict();
    void TakeBackup();
    // Before a write: the verdict must be in.
    void Checked();

    std::unique_ptr<SoundLibrary> m_library;
    std::string m_problem;
    QTimer m_poll;
    QTimer m_settle;
    std::optional<std::int64_t> m_version;
    std::future<LibraryResult<HealthReport>> m_check;
    std::future<LibraryResult<std::string>> m_backup;
};
