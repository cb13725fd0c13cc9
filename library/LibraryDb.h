#pragma once

// What the library's own files share: connections, the words for failures,
// reading and writing rows. Nothing outside library/ includes this; the
// front class SoundLibrary is the way in.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "LibraryTypes.h"
#include "Schema.h"
#include "SoundLibrary.h"
#include "Sqlite.h"

namespace libdb {

namespace fs = std::filesystem;

// --- Failures (LibraryErrors.cpp)

LibraryError Failure(LibraryFailure failure, std::string message);
std::string Quoted(const std::string& path);
// The words for a failure of SQLite while doing `what` in the library at `path`.
LibraryError FromSql(const SqlFailure& f, const std::string& what, const std::string& path);
bool IsCorruption(const SqlFailure& f);
// Why a damaged library is only read, from the check's finding.
std::string DamagedReason(const std::string& finding);
// Why a library of an unknown version is only read.
std::string UnknownVersion(std::int64_t version);
// errno in words.
std::string SystemError();
LibraryError NoSound(SoundId id);

// --- Connections and files (LibraryConnection.cpp)

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// A connection with extended result codes and the library's busy handler.
Connection Connect(const std::string& name, int flags);
// The file as an SQLite URI with `query` ("mode=ro").
std::string FileUri(const std::string& path, const char* query);
// A connection that only reads. It leaves no -wal or -shm file behind (a
// read-only -shm would make every later write fail), so it reads the file
// as it stands (immutable), unless a -wal file beside it holds changes not
// yet in the file: only a reader of the -wal sees those.
Connection ConnectReadOnly(const std::string& path);
// Reads the journal mode, or switches it to WAL.
std::string JournalMode(sqlite3* db, bool toWal);

// What the file's header and schema say about it.
struct FileFacts {
    std::int64_t appId = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    // The version whose tables the file holds, by the newest step's marks.
    std::int64_t tables = 0;

    bool Empty() const { return appId == 0 && version == 0 && objects == 0; }
    bool Pelorin() const { return appId == kLibraryApplicationId; }
    // A layout some Pelorin wrote and this one reads and updates.
    bool KnownVersion() const { return version >= 1 && version <= kLibraryVersion; }
    // Its version number says less than its tables hold (changed by hand,
    // or by another program): an update would fail half-way.
    bool Mislabelled() const { return Pelorin() && KnownVersion() && tables > version; }
};
// "says version 5 but holds the tables of version 6; it was left as it is"
std::string MislabelledVersion(const FileFacts& facts);
FileFacts Inspect(sqlite3* db);
// Whether the names and notes have their trigram index (version 6 on).
bool HasTextIndex(sqlite3* db);

fs::path FolderOf(const std::string& path);
bool DiskFull(const fs::path& folder);
// The permission bits as ls shows them in octal ("000", "644").
std::string ModeOf(const std::string& path);
// The file at `path` is there, in any form (a dangling link included).
bool Exists(const std::string& path);

// --- Health (LibraryHealth.cpp)

// SQLite's first finding when it checks the file (`pragma`: quick_check or
// integrity_check); empty when the file passes.
std::string Damage(sqlite3* db, const char* pragma);
// The check before a session's first write for the file at `path`.
const char* CheckFor(const std::string& path);
// The finding when the search index disagrees with the sounds.
inline constexpr const char* kIndexDamage = "its search index does not agree with the sounds";
// The search index's own check; its finding, or empty.
std::string IndexDamage(sqlite3* db);
// SQLite's check (`pragma`) and, when `checkIndex` and there is one, the
// search index's, which needs a connection that may write.
HealthReport Health(sqlite3* db, const char* pragma, bool checkIndex);

// --- Rows and sightings (LibraryRows.cpp)

std::string NameOf(const Bytes& message);
// What is wrong with bytes that should be a sound; nothing when they are one.
std::optional<std::string> CheckSound(const Bytes& message);
// Why the stored bytes of sound `id` are not a sound (null: none are
// stored); empty when they are one.
std::string DamageOf(std::int64_t id, const Bytes* stored);
std::int64_t Millis(LibraryTime t);
LibraryTime FromMillis(std::int64_t ms);

// The sighting columns in the order BindOrigin and ReadOrigin use.
inline constexpr const char* kOriginColumns =
    "origin, seed, draw, morph, date_text, path, generation, parents, amount, locks";
void BindOrigin(Statement& s, int first, const Origin& origin);
Origin ReadOrigin(const Statement& s, int first);

// A list row: the sound's own columns, how often it was seen, and its first
// sighting, whose origin is the sound's.
inline constexpr const char* kRowSelect =
    "SELECT s.id, s.last_seen, s.name, s.starred, s.note,"
    " (SELECT count(*) FROM sighting WHERE sound_id = s.id),"
    " g.origin, g.seed, g.draw, g.morph, g.date_text, g.path, g.generation, g.parents, g.amount, g.locks,"
    " (SELECT bytes FROM message WHERE sound_id = s.id)";
// CROSS JOIN keeps the sounds as the outer loop.
inline constexpr const char* kRowJoin =
    " CROSS JOIN sighting g ON g.id = (SELECT min(id) FROM sighting WHERE sound_id = s.id)";
// The column of the sound's bytes.
inline constexpr int kRowBytes = 16;

SoundRow ReadRow(const Statement& s);
std::optional<LibrarySound> ReadSound(sqlite3* db, SoundId id);
// The sound's list columns that follow from its sightings.
void RefreshFromSightings(sqlite3* db, SoundId id);
// A star from either, and both notes, joined; a note already there (as
// the whole note or one of the joined ones) is not added again.
void JoinStarAndNote(sqlite3* db, SoundId target, bool starred, const std::string& note);

// transaction, with statements prepared once for a whole batch.
class SoundWriter {
public:
    explicit SoundWriter(sqlite3* db)
        : m_find(db, "SELECT sound_id FROM message WHERE bytes = ?1"),
          m_addSound(db, "INSERT INTO sound (name, last_seen, origin) VALUES (?1, ?2, ?3)"),
          m_addMessage(db, "INSERT INTO message (sound_id, bytes) VALUES (?1, ?2)"),
          m_addSighting(db, std::string("INSERT INTO sighting (sound_id, time, ") + kOriginColumns +
                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
          m_touch(db, "UPDATE sound SET last_seen = max(last_seen, ?2) WHERE id = ?1"),
          m_db(db) {}

    Stored Add(const NewSound& sound) {
        Stored stored;
        const std::optional<SoundId> existing = Find(sound.message);
        if (existing) {
            stored.id = *existing;
            m_touch.Bind(1, stored.id).Bind(2, Millis(sound.time));
            Run(m_touch);
        } else {
            m_addSound.Bind(1, NameOf(sound.message))
                .Bind(2, Millis(sound.time))
                .Bind(3, std::string_view(OriginKindName(sound.origin.kind)));
            Run(m_addSound);
            stored.id = sqlite3_last_insert_rowid(m_db);
            stored.isNew = true;
            m_addMessage.Bind(1, stored.id).BindBlob(2, sound.message);
            Run(m_addMessage);
        }
        m_addSighting.Bind(1, stored.id).Bind(2, Millis(sound.time));
        BindOrigin(m_addSighting, 3, sound.origin);
        Run(m_addSighting);
        stored.sighting = sqlite3_last_insert_rowid(m_db);
        return stored;
    }

    std::optional<SoundId> Find(const Bytes& message) {
        m_find.BindBlob(1, message);
        std::optional<SoundId> id;
        if (m_find.Step()) id = m_find.Int(0);
        m_find.Reset();
        return id;
    }

private:
    static void Run(Statement& s) {
        s.Run();
        s.Reset();
    }

    Statement m_find;
    Statement m_addSound;
    Statement m_addMessage;
    Statement m_addSighting;
    Statement m_touch;
    sqlite3* m_db;
};


}  // namespace libdb

template <class F>
auto SoundLibrary::Guarded(const char* what, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SqlFailure& f) {
        // Whatever SQLite finds damaged is never written to again.
        if (libdb::IsCorruption(f)) TurnReadOnly(libdb::DamagedReason(f.message));
        return libdb::FromSql(f, what, m_path);
    }
}
