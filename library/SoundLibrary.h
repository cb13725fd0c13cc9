#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileIo.h"
#include "SoundScan.h"
#include "LibraryTypes.h"

struct sqlite3;

// The library: every sound kept once, with each time it was seen, in one
// SQLite file that the window and the command-line tool may use at the same
// time. Every write is one transaction.
//
// This class is the library's only way in; its work lives in one file per
// concern: LibraryOpen.cpp (the file and what may be done with it),
// LibraryHealth.cpp (the checks and the read-only policy), LibraryBackup.cpp,
// LibraryRows.cpp (keeping sounds and their sightings, reading them back),
// LibrarySearch.cpp (the list, its search and the text index), LibraryMarks.cpp
// (stars and notes), LibraryRemove.cpp (remove and undo), LibraryImportExport.cpp,
// LibraryRepair.cpp, LibraryMerge.cpp. What they share (connections, the words
// for failures, row helpers) is in LibraryDb.h, which only library/ includes.
class SoundLibrary {
public:
    // How long a write waits for another program's write to finish.
    static constexpr int kBusyTimeoutMs = 10000;
    // Imports commit this many sounds at a time: what was committed stays
    // if the import is cut off, and another writer waits only briefly: it
    // gets its turn in the pause after a batch.
    static constexpr std::size_t kImportBatch = 250;
    static constexpr std::chrono::milliseconds kImportPause{3};

    // Backups kept in the folder backups/ beside the library.
    static constexpr std::size_t kBackupsKept = 7;
    // Up to this size the check before a session's first write is SQLite's
    // full one (integrity_check, about 0.3 s at this size); a larger
    // library gets the quick one then, and the full one before the day's
    // backup.
    static constexpr std::uintmax_t kFullCheckBytes = std::uintmax_t{16} << 20;

    // Opens the library at `path`, creating the file (and its folder) when
    // there is none. Anything else at the path (another program's file, a
    // file that cannot be read) is left untouched and the error names the
    // path and says why. A library of a version this Pelorin does not know
    // (a newer one), a write-protected file or folder, or a full disk opens
    // read-only with ReadOnlyReason() saying so; such a library is read
    // without leaving -wal or -shm files behind.
    //
    // Before the first write of a session the file is checked (see
    // kFullCheckBytes); a damaged one turns read-only then, and so does one
    // that SQLite finds damaged at any time: nothing is ever written to it.
    // The first write of each day first copies the library into backups/.
    static LibraryResult<std::unique_ptr<SoundLibrary>> Open(const std::string& path);
    // Opens the library for a command that only reads: the file is left
    // exactly as it is (no update of an older layout, no journal switch, no
    // -wal or -shm left behind). Searches read the sounds themselves, as the
    // search index is not checked; a library of version 5 is read as it is.
    // With no file at `path`, this is Open. Every write is refused
    // (ReadOnly); ReadOnlyReason() is empty unless the file itself gives one.
    static LibraryResult<std::unique_ptr<SoundLibrary>> OpenToRead(const std::string& path);

    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsReadOnly() const { return m_toRead || !m_readOnlyReason.empty(); }
    const std::string& ReadOnlyReason() const { return m_readOnlyReason; }
    // Read-only because SQLite found the file damaged: SaveRepairedCopy is
    // the way on.
    bool IsDamaged() const { return m_damaged; }

    // --- Checks and backups off the window's thread
    //
    // A window must not freeze while a large library is checked (seconds at
    // a million sounds) or copied. It opens the library, calls
    // SetDayBackupHere(false), and starts a thread of its own that runs
    //
    //     HealthReport report = CheckHealth(path).value();   // its own connection
    //     ... back on the window's thread: library->SetHealth(report);
    //     BackUpDay(path, LibraryNow(), report);                // again its own
    //
    // Both open their own connection to the file, so they may run while the
    // window's connection writes (WAL: a reader never blocks a writer; the
    // search index's check holds the write lock while it runs, so a keep
    // started then waits for it). Until SetHealth, the window's first write
    // runs the check itself: a keep waits only if the check has not finished.
    // A read-only library needs neither; a damaged verdict turns the open
    // library read-only with the reason, before it writes anything.
    //
    // DataVersion, polled every second or two, tells the window when another
    // program (pelorin-cli) committed to the file.

    // Checks the library at `path` on a connection of its own: SQLite's check
    // (integrity_check when `full`, else quick_check) and, when the file may
    // be written, the search index's. Fails only when the file cannot be
    // opened or checked at all; damage is the report's finding. Safe on any
    // thread.
    static LibraryResult<HealthReport> CheckHealth(const std::string& path, bool full = true);
    // The verdict of a CheckHealth of this library's file: passed, the
    // session's first write does not check again; damaged, the library turns
    // read-only with the reason now. A damaged search index also makes
    // search read the sounds themselves.
    void SetHealth(const HealthReport& report);
    // The day's backup of the library at `path` on a connection of its own
    // (safe on any thread, beside writes): made when backups/ holds none of
    // the local day of `now` and the library holds a sound, and only of a
    // file that passes the checks. `verdict`: a CheckHealth report of the
    // file as it is; without one the checks run first. A damaged file is
    // refused (Damaged, with the reason) and no backup is pushed out.
    // Returns the path written, or empty when none was due.
    static LibraryResult<std::string> BackUpDay(const std::string& path, LibraryTime now,
                                                const std::optional<HealthReport>& verdict = std::nullopt);
    // Keeps the verdict of a passed check in `folder` (one small file per
    // library), keyed on what identifies the file's state: its device,
    // inode, size and modification time, and those of its -wal file. A
    // later session whose file is in the same state does not check it again
    // before its first write; the record is renewed when this object closes
    // the file after its own writes. Any change that another program makes
    // (or a copy over the file) changes the key; the full check before each
    // day's backup still runs. For the command-line tool, where each keep is
    // a new session.
    void RememberChecks(const std::string& folder) { m_checkRecords = folder; }

    // Whether this object makes the day's backup itself before the day's
    // first write (the default, right for the command-line tool); false when
    // BackUpDay runs elsewhere.
    void SetDayBackupHere(bool here) { m_dayBackupHere = here; }
    // SQLite's PRAGMA data_version: a number that changes when another
    // connection (another program) has committed to the file since the last
    // call. Cheap enough to poll.
    LibraryResult<std::int64_t> DataVersion();

    // What went wrong with the day's backup, once; empty when nothing did. A
    // failed backup never fails the write that started it.
    std::string TakeBackupProblem() { return std::exchange(m_backupProblem, {}); }
    // The calendar time backups are dated by (LibraryNow unless replaced).
    void SetClock(std::function<LibraryTime()> clock) { m_clock = std::move(clock); }

    // Keeps a sound (checked first) and the sighting; the same bytes again
    // add only the sighting.
    LibraryResult<Stored> Store(const Bytes& message, const Origin& origin, LibraryTime time = LibraryNow());
    // Store, for a sound the window showed: the window's history (Back)
    // steps through these, not through what the command-line tool made.
    LibraryResult<Stored> StoreShown(const Bytes& message, const Origin& origin, LibraryTime time = LibraryNow());
    // Several at once, in one transaction: all or none.
    LibraryResult<std::vector<Stored>> StoreAll(const std::vector<NewSound>& sounds);

    // A sound whose stored bytes are not a sound fails as Damaged ("sound 8
    // is damaged: ...").
    LibraryResult<LibrarySound> Get(SoundId id);
    LibraryResult<std::vector<Sighting>> Sightings(SoundId id);

    // Up to `limit` rows in the query's order, starting after the row
    // `after` (from an earlier page), or from the start.
    LibraryResult<std::vector<SoundRow>> List(const ListQuery& query, const SoundRow* after, std::size_t limit);
    LibraryResult<std::int64_t> Count(const ListQuery& query);
    // The ids of every sound the query finds, in its order: List page by page.
    LibraryResult<std::vector<SoundId>> FoundIds(const ListQuery& query);
    // How long a search that many sounds match walks the sort order's index
    // before the text index reads every match instead (10 ms; zero: at once).
    void SetSearchWalkBudget(std::chrono::milliseconds budget) { m_walkBudget = budget; }

    LibraryResult<void> SetStarred(SoundId id, bool starred);
    LibraryResult<void> SetNote(SoundId id, const std::string& note);

    // Removes sounds with all their sightings and gives back what it took;
    // Restore puts it back under the same ids. Were the same bytes stored
    // again in between, the sightings join that sound (star kept, notes
    // joined), and the returned ids say where each went.
    LibraryResult<std::vector<RemovedSound>> Remove(const std::vector<SoundId>& ids);
    LibraryResult<std::vector<SoundId>> Restore(const std::vector<RemovedSound>& removed);

    // Writes the sounds, in the given order, into one .syx file through
    // WriteSyxFile (a regular file appears whole or not at all; a symlink,
    // FIFO or device is written through). The library's own files are
    // always refused. Returns how many were written. Sounds whose stored
    // bytes are damaged are left out: the others are written, and the result
    // is then a Damaged failure that names each one left out and says how
    // many were written.
    LibraryResult<std::size_t> ExportSyx(const std::vector<SoundId>& ids, const std::string& path,
                                         WriteOptions options);
    // The same, replacing an existing file (the window's dialogs ask first).
    LibraryResult<std::size_t> ExportSyx(const std::vector<SoundId>& ids, const std::string& path);
    // The ids of every starred sound, newest first.
    LibraryResult<std::vector<SoundId>> StarredIds();
    // What the window showed (StoreShown), newest first, at most `limit`
    // sightings; a sound seen several times in a row counts once.
    LibraryResult<std::vector<Bytes>> RecentlySeen(std::size_t limit);

    // Reads each file (raw SysEx or hex text, streamed by ScanSoundFile),
    // checks every message in it and keeps each sound (origin: imported
    // from the file's path). What is not a sound is skipped and reported
    // with its byte offset; a file that cannot be read (a FIFO without a
    // writer, a folder, not a .syx or hex file) is reported whole. Fails only when the library
    // itself fails; the sounds committed until then stay.
    // `control` gives each file's progress and a Cancel: the sounds read
    // until then are kept, the rest of the files are not read, and the
    // report says so.
    LibraryResult<ImportReport> Import(const std::vector<std::string>& paths, LibraryTime time = LibraryNow(),
                                       const ScanControl& control = {});

    // Copies the library, as it is now, with SQLite's online backup into
    // `target`, a file that must not exist yet; with no target, into
    // backups/NAME-YYYY-MM-DD-HHMMSS.sqlite beside the library, keeping the
    // newest kBackupsKept there. Returns the path written. Works on a
    // read-only library too.
    LibraryResult<std::string> Backup(const std::string& target = {});

    // "Save a repaired copy": a new library at `target` (which must not
    // exist) with everything that can still be read, made by VACUUM INTO
    // and checked, or, when that fails, sound by sound. The library itself
    // is only read. Returns the number of sounds in the copy.
    LibraryResult<std::int64_t> SaveRepairedCopy(const std::string& target);

    // Takes in the Pelorin library at `otherPath`: its sounds, each once
    // (the same bytes are the same sound; a star from either is kept, notes
    // are joined), with all their sightings. The other file is opened
    // read-only and never written. Merging the same library again adds
    // nothing. Commits in batches, as Import does.
    LibraryResult<MergeReport> Merge(const std::string& otherPath);

    // Every sound's values, ids ascending, in one read (LibraryValues.h):
    // for the map and "more like this". Returns how many sounds were visited.
    LibraryResult<std::size_t> EachSoundValues(const std::function<void(const SoundValues&)>& visit);
    // The same, adding to `damaged` the sounds passed over because their
    // stored bytes are damaged: answers from the others say how many.
    LibraryResult<std::size_t> EachSoundValues(const std::function<void(const SoundValues&)>& visit,
                                               std::size_t& damaged);

private:
    // The oldest layout a command that only reads reads as it is (every
    // column it lists is there; the search index came with version 6).
    static constexpr int kFirstReadAsItIs = 5;

    SoundLibrary(std::string path, sqlite3* db, std::string readOnlyReason);
    static LibraryResult<std::unique_ptr<SoundLibrary>> Open(const std::string& path, bool toRead);

    template <class F>
    auto Guarded(const char* what, F&& body) -> decltype(body());
    // Ok when a write may go ahead: checks the file before the session's
    // first write, and makes the day's backup before the day's first.
    LibraryResult<void> Writable();
    // Stores in one transaction; `shown`: as sounds the window showed.
    LibraryResult<std::vector<Stored>> Keep(const std::vector<NewSound>& sounds, bool shown);
    // The day's backup, before the day's first write; a failure is kept for
    // TakeBackupProblem().
    void BackUpIfDue();
    // The check record's file for this library, and its key for the file now.
    std::string CheckRecordPath() const;
    // Closes the file and keeps the record of its state, when a check passed.
    void RenewCheckRecord();
    // From now on only reads: the file turned out damaged.
    void TurnReadOnly(const std::string& reason);
    // Takes in the sounds of another library's open connection, batch by
    // batch; `name` says which library in the report.
    LibraryResult<MergeReport> MergeFrom(sqlite3* other, const std::string& name);
    // The sounds whose name or note holds the query's text, when the text
    // index has them and they are few; nothing when the search walks the
    // sort order's index instead.
    std::optional<std::vector<SoundId>> FewTextMatches(const ListQuery& query);
    // Whether the text index can answer the query's search at all.
    bool TextIndexServes(const ListQuery& query) const;

    struct DbCloser {
        void operator()(sqlite3* db) const;
    };

    std::string m_path;
    std::unique_ptr<sqlite3, DbCloser> m_db;
    std::string m_readOnlyReason;
    bool m_damaged = false;
    bool m_checked = false;       // the file was checked this session
    bool m_fullyChecked = false;  // ... with SQLite's full check
    bool m_textIndex = false;     // the names and notes have their trigram index
    std::chrono::milliseconds m_walkBudget{10};
    std::int64_t m_backupDay = -1;  // the local day (days since 1970) the last backup was looked for
    std::string m_backupProblem;
    bool m_dayBackupHere = true;
    bool m_toRead = false;  // opened by OpenToRead
    std::string m_checkRecords;  // RememberChecks' folder; empty: none kept
    bool m_passedHere = false;   // a check passed (or a record of one held) this session
    // The search index answers searches: it is there and its check passed
    // this session. Until then (and for good once it failed) a search reads
    // the sounds themselves, which is slower but always right.
    bool m_indexTrusted = false;
    std::function<LibraryTime()> m_clock = LibraryNow;

public:
    // ---- Tags, categories, features and lists (Labels.cpp, Lists.cpp) ----

    // Adds the tags in `add` to each sound, then takes those in `remove`
    // away, in one transaction. A tag is trimmed; one there in another case
    // is the same tag and keeps the spelling it has. An empty tag, or one
    // that names a feature (those are read from the values), is refused.
    LibraryResult<void> Tag(const std::vector<SoundId>& ids, const std::vector<std::string>& add,
                            const std::vector<std::string>& remove);
    LibraryResult<SoundLabels> Labels(SoundId id);
    // Every tag, feature and category that any sound has, with how many
    // have it: tags, then features, then categories, each by name.
    LibraryResult<std::vector<LabelCount>> LabelCounts();
    // The sounds (ids ascending) that have `label`: a tag, a feature or a
    // category, in any case.
    LibraryResult<std::vector<SoundId>> LabelledIds(const std::string& label);
    // Every sound that has a category, ids ascending.
    LibraryResult<std::vector<SoundCategory>> Categories();
    // Gives the sounds a category, as written (trimmed; the same in any
    // case); empty takes it away.
    LibraryResult<void> SetCategory(const std::vector<SoundId>& ids, const std::string& category);
    // Every sound, or those in `ids` (in that order), with its values and
    // category, for suggestions. A sound whose bytes are damaged is passed over.
    LibraryResult<std::vector<CategoryCandidate>> CategoryCandidates(const std::vector<SoundId>& ids = {});

    // The lists by name, with how many sounds each holds.
    LibraryResult<std::vector<SoundListInfo>> Lists();
    // Appends the sounds to the list, making it when there is none; a sound
    // already in it stays where it is.
    LibraryResult<void> AddToList(const std::string& list, const std::vector<SoundId>& ids);
    // The list's sounds in its order; NotFound when there is no such list.
    LibraryResult<std::vector<SoundId>> ListSounds(const std::string& list);
    // Moves a sound of the list to `position` (1 = first; past the end: last).
    LibraryResult<void> MoveInList(const std::string& list, SoundId id, std::int64_t position);
    // Takes the sounds out of the list; the sounds stay in the library.
    LibraryResult<void> RemoveFromList(const std::string& list, const std::vector<SoundId>& ids);
    LibraryResult<void> DeleteList(const std::string& list);
};
