#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileIo.h"
#include "SoundScan.h"
#include "LibraryResult.h"
#include "Origin.h"

struct sqlite3;

using Bytes = std::vector<unsigned char>;
using SoundId = std::int64_t;
// Library times are milliseconds of calendar time (UTC).
using LibraryTime = std::chrono::sys_time<std::chrono::milliseconds>;

LibraryTime LibraryNow();

// One time a sound was seen.
struct Sighting {
    LibraryTime time;
    Origin origin;
};

// A line of the library's list.
struct SoundRow {
    SoundId id = 0;
    LibraryTime lastSeen;
    std::string name;  // the 16 name characters, trailing blanks dropped
    Origin origin;     // where it came from: its first sighting
    bool starred = false;
    std::string note;
    std::int64_t timesSeen = 0;
};

struct LibrarySound {
    SoundRow row;
    Bytes message;  // the 261-byte SysEx message
};

struct NewSound {
    Bytes message;
    Origin origin;
    LibraryTime time = LibraryNow();
};

struct Stored {
    SoundId id = 0;
    bool isNew = false;  // false: the same bytes were there; a sighting was added
};

enum class SortColumn { Time, Name, Origin, Star, Note };

struct ListQuery {
    std::string search;  // part of the name or the note, in any case; empty: all
    bool starredOnly = false;
    std::optional<OriginKind> origin;
    SortColumn sort = SortColumn::Time;
    bool descending = true;
};

// Everything a removal took away, to put back on undo.
struct RemovedSound {
    LibrarySound sound;
    struct Kept {
        std::int64_t id;
        Sighting sighting;
    };
    std::vector<Kept> sightings;
};

struct ImportSkip {
    std::string path;
    std::optional<std::size_t> offset;  // none when the whole file could not be read
    std::string reason;
};

struct ImportReport {
    std::size_t files = 0;      // files read
    std::size_t stored = 0;     // sounds new to the library
    std::size_t seenAgain = 0;  // sounds that were there already (a sighting was added)
    std::vector<ImportSkip> skipped;
};

// The library: every sound kept once, with each time it was seen, in one
// SQLite file that the window and the command-line tool may use at the same
// time. Every write is one transaction.
class SoundLibrary {
public:
    // How long a write waits for another program's write to finish.
    static constexpr int kBusyTimeoutMs = 10000;
    // Imports commit this many sounds at a time: what was committed stays
    // if the import is cut off, and another writer waits only briefly: it
    // gets its turn in the pause after a batch.
    static constexpr std::size_t kImportBatch = 250;
    static constexpr std::chrono::milliseconds kImportPause{3};

    // Opens the library at `path`, creating the file (and its folder) when
    // there is none. Anything else at the path (another program's file, a
    // damaged library) is left untouched and the error says why. A library
    // written by a newer Pelorin, or a write-protected file, opens read-only
    // with ReadOnlyReason() saying so.
    static LibraryResult<std::unique_ptr<SoundLibrary>> Open(const std::string& path);

    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsReadOnly() const { return !m_readOnlyReason.empty(); }
    const std::string& ReadOnlyReason() const { return m_readOnlyReason; }

    // Keeps a sound (checked first) and the sighting; the same bytes again
    // add only the sighting.
    LibraryResult<Stored> Store(const Bytes& message, const Origin& origin, LibraryTime time = LibraryNow());
    // Several at once, in one transaction: all or none.
    LibraryResult<std::vector<Stored>> StoreAll(const std::vector<NewSound>& sounds);

    LibraryResult<LibrarySound> Get(SoundId id);
    LibraryResult<std::vector<Sighting>> Sightings(SoundId id);

    // Up to `limit` rows in the query's order, starting after the row
    // `after` (from an earlier page), or from the start.
    LibraryResult<std::vector<SoundRow>> List(const ListQuery& query, const SoundRow* after, std::size_t limit);
    LibraryResult<std::int64_t> Count(const ListQuery& query);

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
    // always refused. Returns how many were written.
    LibraryResult<std::size_t> ExportSyx(const std::vector<SoundId>& ids, const std::string& path,
                                         WriteOptions options);
    // The same, replacing an existing file (the window's dialogs ask first).
    LibraryResult<std::size_t> ExportSyx(const std::vector<SoundId>& ids, const std::string& path);
    // The ids of every starred sound, newest first.
    LibraryResult<std::vector<SoundId>> StarredIds();
    // What was seen other than by importing (shown in the window, made or
    // received by the tool), newest first, at most `limit` sightings; a
    // sound seen several times in a row counts once.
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

private:
    SoundLibrary(std::string path, sqlite3* db, std::string readOnlyReason);

    template <class F>
    auto Guarded(const char* what, F&& body) -> decltype(body());
    LibraryResult<void> Writable() const;

    struct DbCloser {
        void operator()(sqlite3* db) const;
    };

    std::string m_path;
    std::unique_ptr<sqlite3, DbCloser> m_db;
    std::string m_readOnlyReason;
};
