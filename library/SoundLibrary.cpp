#include "SoundLibrary.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include "PatchCodec.h"
#include "PatchMessage.h"
#include "Labels.h"
#include "LibraryPath.h"
#include "Schema.h"
#include "SoundFile.h"
#include "Sqlite.h"
#include "SoundScan.h"

namespace fs = std::filesystem;

LibraryTime LibraryNow() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

namespace {

LibraryError Failure(LibraryFailure failure, std::string message) {
    return LibraryError{failure, std::move(message)};
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The words for a failure of SQLite while doing `what` in the library at `path`.
LibraryError FromSql(const SqlFailure& f, const std::string& what, const std::string& path) {
    const std::string prefix = "cannot " + what + ": ";
    // A full disk shows as an I/O error when it is the -wal or -shm file
    // that cannot grow.
    if (f.systemErrno == ENOSPC || f.systemErrno == EDQUOT)
        return Failure(LibraryFailure::Storage, prefix + "the disk is full");
    switch (f.code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Failure(LibraryFailure::Busy,
                           prefix + "another program kept the library " + Quoted(path) + " locked for " +
                               std::to_string(SoundLibrary::kBusyTimeoutMs / 1000) + " s; try again");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Failure(LibraryFailure::Damaged,
                           prefix + "the library file " + Quoted(path) + " is damaged (" + f.message + ")");
        case SQLITE_FULL:
            return Failure(LibraryFailure::Storage, prefix + "the disk is full");
        case SQLITE_READONLY:
            return Failure(LibraryFailure::ReadOnly,
                           prefix + "the library file " + Quoted(path) + " cannot be written (" + f.message + ")");
        case SQLITE_CANTOPEN:
            return Failure(LibraryFailure::CannotOpen, prefix + f.message);
        default:
            return Failure(LibraryFailure::Storage, prefix + f.message);
    }
}

// The name as people read it, trailing blanks dropped.
std::string NameOf(const Bytes& message) {
    nl3::NameField field{};
    nl3::CopyReceivedName(field, message.data() + nl3::kNameOffset);
    std::string name = nl3::PrintableName(field);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::optional<std::string> CheckSound(const Bytes& message) {
    const PatchCheckResult check = CheckPatchMessage(message.data(), message.size());
    if (check.status == PatchCheck::Ok) return std::nullopt;
    return Describe(check, message.size());
}

// Why the stored bytes of sound `id` are not a sound (null: none are
// stored); empty when they are one.
std::string DamageOf(std::int64_t id, const Bytes* stored) {
    const std::string which = "sound " + std::to_string(id) + " is damaged: ";
    if (stored == nullptr) return which + "its bytes are missing";
    if (const auto problem = CheckSound(*stored)) return which + "its stored bytes are not a sound (" + *problem + ")";
    return {};
}

std::int64_t Millis(LibraryTime t) {
    return t.time_since_epoch().count();
}
LibraryTime FromMillis(std::int64_t ms) {
    return LibraryTime(std::chrono::milliseconds(ms));
}

// The sighting columns in the order BindOrigin and ReadOrigin use.
constexpr const char* kOriginColumns = "origin, seed, draw, morph, date_text, path, generation, parents, amount, locks";

void BindOptional(Statement& s, int index, const std::optional<std::int64_t>& value) {
    if (value)
        s.Bind(index, *value);
    else
        s.BindNull(index);
}

void BindOrigin(Statement& s, int first, const Origin& origin) {
    s.Bind(first, std::string_view(OriginKindName(origin.kind)));
    BindOptional(s, first + 1, origin.seed);
    BindOptional(s, first + 2, origin.draw);
    if (origin.morph)
        s.Bind(first + 3, MorphText(*origin.morph));
    else
        s.BindNull(first + 3);
    if (origin.dateText.empty())
        s.BindNull(first + 4);
    else
        s.Bind(first + 4, origin.dateText);
    if (origin.path.empty())
        s.BindNull(first + 5);
    else
        s.Bind(first + 5, origin.path);
    BindOptional(s, first + 6, origin.generation);
    if (origin.parents.empty())
        s.BindNull(first + 7);
    else
        s.Bind(first + 7, IdListText(origin.parents));
    BindOptional(s, first + 8, origin.amount);
    if (origin.locks.empty())
        s.BindNull(first + 9);
    else
        s.Bind(first + 9, origin.locks);
}

Origin ReadOrigin(const Statement& s, int first) {
    Origin o;
    o.kind = OriginKindFromName(s.Text(first)).value_or(OriginKind::Other);
    if (!s.IsNull(first + 1)) o.seed = s.Int(first + 1);
    if (!s.IsNull(first + 2)) o.draw = s.Int(first + 2);
    if (!s.IsNull(first + 3)) o.morph = MorphFromText(s.Text(first + 3));
    o.dateText = s.Text(first + 4);
    o.path = s.Text(first + 5);
    if (!s.IsNull(first + 6)) o.generation = s.Int(first + 6);
    o.parents = IdListFromText(s.Text(first + 7)).value_or(std::vector<std::int64_t>{});
    if (!s.IsNull(first + 8)) o.amount = s.Int(first + 8);
    o.locks = s.Text(first + 9);
    return o;
}

// A list row: the sound's own columns, how often it was seen, and its first
// sighting, whose origin is the sound's.
constexpr const char* kRowSelect =
    "SELECT s.id, s.last_seen, s.name, s.starred, s.note,"
    " (SELECT count(*) FROM sighting WHERE sound_id = s.id),"
    " g.origin, g.seed, g.draw, g.morph, g.date_text, g.path, g.generation, g.parents, g.amount, g.locks,"
    " (SELECT bytes FROM message WHERE sound_id = s.id)";
// CROSS JOIN keeps the sounds as the outer loop.
constexpr const char* kRowJoin =
    " CROSS JOIN sighting g ON g.id = (SELECT min(id) FROM sighting WHERE sound_id = s.id)";
// The column of the sound's bytes.
constexpr int kRowBytes = 16;

SoundRow ReadRow(const Statement& s) {
    SoundRow row;
    row.id = s.Int(0);
    row.lastSeen = FromMillis(s.Int(1));
    row.name = s.Text(2);
    row.starred = s.Int(3) != 0;
    row.note = s.Text(4);
    row.timesSeen = s.Int(5);
    row.origin = ReadOrigin(s, 6);
    const Bytes bytes = s.Blob(kRowBytes);
    row.damage = DamageOf(row.id, s.IsNull(kRowBytes) ? nullptr : &bytes);
    return row;
}

std::optional<LibrarySound> ReadSound(sqlite3* db, SoundId id) {
    Statement s(db, std::string(kRowSelect) + " FROM sound s" + kRowJoin + " WHERE s.id = ?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return LibrarySound{ReadRow(s), s.Blob(kRowBytes)};
}

LibraryError NoSound(SoundId id) {
    return Failure(LibraryFailure::NotFound, "there is no sound " + std::to_string(id) + " in the library");
}

// Adds sightings (and sounds new to the library) inside the caller's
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

// The sound's list columns that follow from its sightings.
void RefreshFromSightings(sqlite3* db, SoundId id) {
    Statement s(db,
                "UPDATE sound SET last_seen = (SELECT max(time) FROM sighting WHERE sound_id = ?1),"
                " origin = (SELECT origin FROM sighting WHERE sound_id = ?1 ORDER BY id LIMIT 1) WHERE id = ?1");
    s.Bind(1, id).Run();
}

// SQLite's own busy timeout sleeps longer and longer between tries (up to
// 100 ms), while an import takes the lock again right after each batch: a
// waiter that looks that seldom may wait out the whole import. This one
// looks every millisecond, and the import pauses between batches.
int WaitForLock(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point start;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) start = now;
    if (now - start >= std::chrono::milliseconds(SoundLibrary::kBusyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Readers and a writer work at the same time, and a commit is one append.
std::string JournalMode(sqlite3* db, bool toWal) {
    Statement mode(db, toWal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode");
    return mode.Step() ? mode.Text(0) : std::string();
}

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection Connect(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) ThrowSql(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, WaitForLock, nullptr);
    RegisterSoundFunctions(raw);
    return db;
}

// The file as an SQLite URI: its absolute path with what a URI gives a
// meaning escaped.
std::string FileUri(const std::string& path, const char* query) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string plain = ec ? path : absolute.lexically_normal().string();
    std::string uri = "file:";
    for (const char c : plain) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || u <= 0x20 || u >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(u));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// A connection that only reads. It leaves no -wal or -shm file behind (a
// read-only -shm would make every later write fail), so it reads the file
// as it stands (immutable), unless a -wal file beside it holds changes not
// yet in the file: only a reader of the -wal sees those.
Connection ConnectReadOnly(const std::string& path) {
    std::error_code ec;
    const auto walSize = fs::file_size(path + "-wal", ec);
    const bool pendingWal = !ec && walSize > 0;
    Connection db = Connect(FileUri(path, pendingWal ? "mode=ro" : "immutable=1"),
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    Exec(db.get(), "PRAGMA query_only = 1");
    return db;
}

// What the file's header and schema say about it.
struct FileFacts {
    std::int64_t appId = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;

    bool Empty() const { return appId == 0 && version == 0 && objects == 0; }
    bool Pelorin() const { return appId == kLibraryApplicationId; }
    // A layout some Pelorin wrote and this one reads and updates.
    bool KnownVersion() const { return version >= 1 && version <= kLibraryVersion; }
};

FileFacts Inspect(sqlite3* db) {
    FileFacts facts;
    Statement id(db, "PRAGMA application_id");
    if (id.Step()) facts.appId = id.Int(0);
    Statement v(db, "PRAGMA user_version");
    if (v.Step()) facts.version = v.Int(0);
    Statement n(db, "SELECT count(*) FROM sqlite_schema");
    if (n.Step()) facts.objects = n.Int(0);
    return facts;
}

// Why a library of an unknown version is only read.
std::string UnknownVersion(std::int64_t version) {
    const std::string known = std::to_string(kLibraryVersion);
    if (version > kLibraryVersion)
        return "it was written by a newer Pelorin (library version " + std::to_string(version) +
               "; this Pelorin knows up to " + known + "), so this one only reads it";
    return "its library version " + std::to_string(version) + " is not one Pelorin writes (this Pelorin knows 1 to " +
           known + "), so it only reads it";
}

bool IsCorruption(const SqlFailure& f) {
    return (f.code & 0xFF) == SQLITE_CORRUPT || (f.code & 0xFF) == SQLITE_NOTADB;
}

// SQLite's first finding when it checks the file (`pragma`: quick_check or
// integrity_check); empty when the file passes. A check that itself runs
// into damage is a finding too.
std::string Damage(sqlite3* db, const char* pragma) {
    try {
        Statement check(db, std::string("PRAGMA ") + pragma + "(1)");
        std::string first = check.Step() ? check.Text(0) : std::string("no answer");
        if (first == "ok") return {};
        // One line: "*** in database main ***\nOn tree page 6 ..." reads
        // "on tree page 6 ...".
        const std::string banner = "*** in database main ***";
        if (first.rfind(banner, 0) == 0) first.erase(0, banner.size());
        for (char& c : first)
            if (c == '\n' || c == '\r') c = ' ';
        first.erase(0, first.find_first_not_of(' '));
        return first;
    } catch (const SqlFailure& f) {
        if (IsCorruption(f)) return f.message;
        throw;
    }
}

// The check before a session's first write: SQLite's full check when it
// is quick (3.8 s for 100,000 sounds, 92 MB: too long to wait at each
// start), else its quick one, which misses index entries that disagree with
// their rows (bits flipped in a sound's bytes): the day's backup makes up
// for that with the full check.
const char* CheckFor(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return !ec && size <= SoundLibrary::kFullCheckBytes ? "integrity_check" : "quick_check";
}

std::string DamagedReason(const std::string& finding) {
    return "the file is damaged (" + finding +
           "), so nothing is written to it; a repaired copy can be saved from it";
}

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string SystemError() {
    return std::strerror(errno);
}

bool DiskFull(const fs::path& folder) {
    struct statvfs space {};
    return statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0;
}

// The permission bits as ls shows them in octal ("000", "644").
std::string ModeOf(const std::string& path) {
    std::error_code ec;
    const auto perms = fs::status(path, ec).permissions();
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(perms & fs::perms::mask));
    return text;
}

// The local calendar day of `time`.
std::tm LocalTm(LibraryTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

std::int64_t LocalDay(LibraryTime time) {
    const std::tm tm = LocalTm(time);
    const std::chrono::year_month_day day{std::chrono::year(tm.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
    return std::chrono::sys_days(day).time_since_epoch().count();
}

// "2024-05-17", and with the time "2024-05-17-120322".
std::string LocalDate(LibraryTime time, bool withTime) {
    const std::tm tm = LocalTm(time);
    char text[32];
    if (withTime)
        std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &tm);
    else
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Backups sit in backups/ beside the library, named after it and the local
// time they were made: library-2024-05-17-120322.sqlite. Names sort as times.
fs::path BackupFolder(const std::string& libraryPath) {
    return FolderOf(libraryPath) / "backups";
}

std::string BackupPrefix(const std::string& libraryPath) {
    return fs::path(libraryPath).stem().string() + "-";
}

bool IsBackupName(const std::string& name, const std::string& prefix) {
    constexpr std::string_view shape = "####-##-##-######.sqlite";
    if (name.size() != prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[prefix.size() + i];
        if (shape[i] == '#' ? (c < '0' || c > '9') : c != shape[i]) return false;
    }
    return true;
}

// The dated backups of the library, oldest first.
std::vector<fs::path> BackupsOf(const std::string& libraryPath) {
    std::vector<fs::path> found;
    const std::string prefix = BackupPrefix(libraryPath);
    std::error_code ec;
    for (fs::directory_iterator it(BackupFolder(libraryPath), ec), end; !ec && it != end; it.increment(ec))
        if (IsBackupName(it->path().filename().string(), prefix)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

// The file at `path` is there, in any form (a dangling link included).
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// A star from either, and both notes, joined; a note already there (as
// the whole note or one of the joined ones) is not added again.
void JoinStarAndNote(sqlite3* db, SoundId target, bool starred, const std::string& note) {
    Statement s(db,
                "UPDATE sound SET starred = max(starred, ?2), note = CASE"
                " WHEN note = '' THEN ?3"
                " WHEN ?3 = '' OR instr(' / ' || note || ' / ', ' / ' || ?3 || ' / ') > 0 THEN note"
                " ELSE note || ' / ' || ?3 END"
                " WHERE id = ?1");
    s.Bind(1, target).Bind(2, std::int64_t{starred ? 1 : 0}).Bind(3, note).Run();
}

}  // namespace

namespace {

// Libraries before version 6, opened read-only, search without the text
// index; so does one whose schema cannot even be read.
bool HasTextIndex(sqlite3* db) {
    try {
        Statement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sound_text'");
        return s.Step();
    } catch (const SqlFailure&) {
        return false;
    }
}

}  // namespace

void SoundLibrary::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

SoundLibrary::SoundLibrary(std::string path, sqlite3* db, std::string readOnlyReason)
    : m_path(std::move(path)), m_db(db), m_readOnlyReason(std::move(readOnlyReason)) {}

SoundLibrary::~SoundLibrary() = default;

template <class F>
auto SoundLibrary::Guarded(const char* what, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SqlFailure& f) {
        // Whatever SQLite finds damaged is never written to again.
        if (IsCorruption(f)) TurnReadOnly(DamagedReason(f.message));
        return FromSql(f, what, m_path);
    }
}

// The failure as Guarded words it, with the same turn to read-only for a
// damaged file.
LibraryError SoundLibrary::Fault(const char* what, const SqlFailure& f) {
    return Guarded(what, [&]() -> LibraryResult<void> { throw f; }).error();
}

void SoundLibrary::TurnReadOnly(const std::string& reason) {
    if (IsReadOnly()) return;
    m_readOnlyReason = reason;
    m_damaged = true;
    sqlite3_exec(m_db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

LibraryResult<void> SoundLibrary::Writable() {
    try {
        if (!IsReadOnly() && !m_checked) {
            const char* check = CheckFor(m_path);
            const std::string damage = Damage(m_db.get(), check);
            m_checked = true;
            m_fullyChecked = std::string_view(check) == "integrity_check";
            if (!damage.empty()) TurnReadOnly(DamagedReason(damage));
        }
        if (!IsReadOnly()) BackUpIfDue();
    } catch (const SqlFailure& f) {
        return FromSql(f, "check the library", m_path);
    }
    if (IsReadOnly())
        return Failure(LibraryFailure::ReadOnly,
                       "the library " + Quoted(m_path) + " is open read-only: " + m_readOnlyReason);
    return {};
}

void SoundLibrary::BackUpIfDue() {
    const LibraryTime now = m_clock();
    const std::int64_t day = LocalDay(now);
    if (day == m_backupDay) return;
    m_backupDay = day;
    const std::string today = BackupPrefix(m_path) + LocalDate(now, false);
    for (const fs::path& backup : BackupsOf(m_path))
        if (backup.filename().string().rfind(today, 0) == 0) return;
    const std::string notMade = "the day's backup of the library was not made: ";
    try {
        // Nothing to keep yet.
        Statement any(m_db.get(), "SELECT EXISTS (SELECT 1 FROM sound)");
        if (!any.Step() || any.Int(0) == 0) return;
        // A damaged copy must not push a good one out of the seven.
        if (!m_fullyChecked) {
            const std::string damage = Damage(m_db.get(), "integrity_check");
            m_fullyChecked = true;
            if (!damage.empty()) {
                TurnReadOnly(DamagedReason(damage));
                return;
            }
        }
    } catch (const SqlFailure& f) {
        m_backupProblem = notMade + FromSql(f, "check the library", m_path).message;
        return;
    }
    const LibraryResult<std::string> made = Backup();
    if (!made) m_backupProblem = notMade + made.error().message;
}

LibraryResult<std::unique_ptr<SoundLibrary>> SoundLibrary::Open(const std::string& path) {
    const std::string cannot = "cannot open the library " + Quoted(path) + ": ";
    if (path.empty()) return Failure(LibraryFailure::CannotOpen, "no library file was given");

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    const bool creating = status.type() == fs::file_type::not_found;
    const fs::path folder = FolderOf(path);
    // Why this session only reads, as far as the file system tells before
    // SQLite touches the file.
    std::string readOnly;
    if (creating) {
        ec.clear();
        fs::create_directories(folder, ec);
        if (ec)
            return Failure(LibraryFailure::CannotOpen,
                           cannot + "its folder " + Quoted(folder.string()) + " cannot be made (" + ec.message() + ")");
        if (access(folder.c_str(), W_OK | X_OK) != 0)
            return Failure(LibraryFailure::CannotOpen, cannot + "there is none yet, and its folder " +
                                                           Quoted(folder.string()) + " cannot be written (" +
                                                           SystemError() + ")");
    } else if (ec) {
        return Failure(LibraryFailure::CannotOpen,
                       cannot + "a folder on the way to it cannot be looked into (" + ec.message() + ")");
    } else if (status.type() == fs::file_type::directory) {
        return Failure(LibraryFailure::Foreign, cannot + "it is a folder");
    } else if (status.type() != fs::file_type::regular) {
        return Failure(LibraryFailure::Foreign, cannot + "it is not a regular file");
    } else if (access(path.c_str(), R_OK) != 0) {
        return Failure(LibraryFailure::CannotOpen, cannot + "the file cannot be read (" + SystemError() +
                                                       "; its permissions are " + ModeOf(path) + ")");
    } else if (access(path.c_str(), W_OK) != 0) {
        readOnly = "the file cannot be written (" + SystemError() + ")";
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        readOnly = "its folder " + Quoted(folder.string()) + " cannot be written (" + SystemError() +
                   "), and SQLite keeps its -wal and -shm files there";
    } else if (DiskFull(folder)) {
        readOnly = "the disk is full";
    }

    const auto notPelorin = [&cannot](const SqlFailure& f) {
        return Failure(LibraryFailure::Foreign,
                       cannot + "it is not a Pelorin library (" + f.message + "); it was left as it is");
    };
    const auto foreign = [&cannot]() {
        return Failure(LibraryFailure::Foreign,
                       cannot + "it is a database of another program, not a Pelorin library; it was left as it is");
    };
    // A session that only reads, through a connection that leaves nothing
    // behind.
    const auto onlyRead = [&](std::string why) -> LibraryResult<std::unique_ptr<SoundLibrary>> {
        Connection db = ConnectReadOnly(path);
        FileFacts facts;
        try {
            facts = Inspect(db.get());
        } catch (const SqlFailure& f) {
            if ((f.code & 0xFF) == SQLITE_NOTADB) return notPelorin(f);
            throw;
        }
        if (facts.Empty())
            return Failure(LibraryFailure::ReadOnly, cannot + "the file is empty, and it cannot become a library: " + why);
        if (!facts.Pelorin()) return foreign();
        if (!facts.KnownVersion())
            why += "; " + UnknownVersion(facts.version);
        else if (facts.version < kLibraryVersion)
            return Failure(LibraryFailure::ReadOnly,
                           cannot + "it was written by an older Pelorin and needs an update, but " + why);
        return std::unique_ptr<SoundLibrary>(new SoundLibrary(path, db.release(), why));
    };

    // An -shm or -wal file left write-protected by a reader of the file while
    // it was write-protected (older Pelorins did that) would refuse every
    // write now that it is writable: one of our own is made writable again.
    if (readOnly.empty() && !creating) {
        for (const char* suffix : {"-shm", "-wal"}) {
            const std::string beside = path + suffix;
            struct stat info {};
            if (stat(beside.c_str(), &info) == 0 && info.st_uid == geteuid() && access(beside.c_str(), W_OK) != 0)
                fs::permissions(beside, fs::perms::owner_write, fs::perm_options::add, ec);
        }
    }

    try {
        if (!readOnly.empty()) return onlyRead(readOnly);
        Connection db = Connect(path, SQLITE_OPEN_READWRITE | (creating ? SQLITE_OPEN_CREATE : 0));
        FileFacts facts;
        try {
            facts = Inspect(db.get());
        } catch (const SqlFailure& f) {
            if ((f.code & 0xFF) == SQLITE_NOTADB) return notPelorin(f);
            // Reading a WAL library needs its -shm file; when that cannot
            // be made (a full disk), the file is read as it stands.
            const int primary = f.code & 0xFF;
            if (!creating && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
                db.reset();
                const bool full = f.systemErrno == ENOSPC || f.systemErrno == EDQUOT || primary == SQLITE_FULL;
                return onlyRead(full ? "the disk is full" : "it cannot be opened for writing (" + f.message + ")");
            }
            throw;
        }
        if (!facts.Empty() && !facts.Pelorin()) return foreign();

        bool checked = false, fullyChecked = false, damaged = false;
        if (!facts.Empty() && !facts.KnownVersion()) {
            // Read through this connection, as another Pelorin may be
            // writing the file; closed, it leaves no -wal or -shm behind.
            readOnly = UnknownVersion(facts.version);
            Exec(db.get(), "PRAGMA query_only = 1");
        } else if (sqlite3_db_readonly(db.get(), "main") == 1) {
            if (facts.version < kLibraryVersion)
                return Failure(LibraryFailure::ReadOnly,
                               cannot +
                                   "it was written by an older Pelorin and needs an update, but the file is "
                                   "write-protected");
            readOnly = "the file is write-protected";
        } else {
            // Switching the journal and updating the layout are writes: a
            // damaged file is found before them.
            if (!facts.Empty() && (JournalMode(db.get(), false) != "wal" || facts.version < kLibraryVersion)) {
                const char* check = CheckFor(path);
                const std::string damage = Damage(db.get(), check);
                checked = true;
                fullyChecked = std::string_view(check) == "integrity_check";
                if (!damage.empty()) {
                    damaged = true;
                    readOnly = DamagedReason(damage);
                    Exec(db.get(), "PRAGMA query_only = 1");
                }
            }
            if (readOnly.empty()) {
                if (JournalMode(db.get(), true) != "wal")
                    return Failure(LibraryFailure::CannotOpen, cannot + "its journal cannot be switched to WAL");
                if (facts.version < kLibraryVersion) {
                    WriteTransaction tx(db.get());
                    // Another program may have brought it up to date meanwhile.
                    Statement v(db.get(), "PRAGMA user_version");
                    v.Step();
                    const std::int64_t now = v.Int(0);
                    if (now < kLibraryVersion) MigrateSchema(db.get(), now);
                    tx.Commit();
                }
                RefreshFeatures(db.get());
                // A committed sound survives a crash of the machine, not only of the program.
                Exec(db.get(), "PRAGMA synchronous = FULL");
            }
        }
        Exec(db.get(), "PRAGMA foreign_keys = ON");
        std::unique_ptr<SoundLibrary> library(new SoundLibrary(path, db.release(), readOnly));
        library->m_textIndex = HasTextIndex(library->m_db.get());
        library->m_damaged = damaged;
        library->m_checked = checked;
        library->m_fullyChecked = fullyChecked;
        return library;
    } catch (const SqlFailure& f) {
        return FromSql(f, "open the library " + Quoted(path), path);
    }
}

LibraryResult<Stored> SoundLibrary::Store(const Bytes& message, const Origin& origin, LibraryTime time) {
    LibraryResult<std::vector<Stored>> stored = StoreAll({NewSound{message, origin, time}});
    if (!stored) return stored.error();
    return stored->front();
}

LibraryResult<Stored> SoundLibrary::StoreShown(const Bytes& message, const Origin& origin, LibraryTime time) {
    LibraryResult<std::vector<Stored>> stored = Keep({NewSound{message, origin, time}}, true);
    if (!stored) return stored.error();
    return stored->front();
}

LibraryResult<std::vector<Stored>> SoundLibrary::StoreAll(const std::vector<NewSound>& sounds) { return Keep(sounds, false); }

LibraryResult<std::vector<Stored>> SoundLibrary::Keep(const std::vector<NewSound>& sounds, bool shown) {
    if (auto w = Writable(); !w) return w.error();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (const auto problem = CheckSound(sounds[i].message)) {
            const std::string which =
                sounds.size() == 1 ? "" : " " + std::to_string(i + 1) + " of " + std::to_string(sounds.size());
            return Failure(LibraryFailure::NotASound, "cannot store sound" + which + ": " + *problem);
        }
    }
    return Guarded("store the sound", [&]() -> LibraryResult<std::vector<Stored>> {
        WriteTransaction tx(m_db.get());
        SoundWriter writer(m_db.get());
        std::vector<Stored> stored;
        stored.reserve(sounds.size());
        for (const NewSound& sound : sounds) stored.push_back(writer.Add(sound));
        if (shown) {
            Statement mark(m_db.get(), "INSERT INTO shown (sighting_id) VALUES (?1)");
            for (const Stored& s : stored) {
                mark.Bind(1, s.sighting).Run();
                mark.Reset();
            }
        }
        tx.Commit();
        return stored;
    });
}

LibraryResult<LibrarySound> SoundLibrary::Get(SoundId id) {
    return Guarded("read the sound", [&]() -> LibraryResult<LibrarySound> {
        std::optional<LibrarySound> sound = ReadSound(m_db.get(), id);
        if (!sound) return NoSound(id);
        if (!sound->row.damage.empty()) return Failure(LibraryFailure::Damaged, sound->row.damage);
        return std::move(*sound);
    });
}

LibraryResult<std::vector<Sighting>> SoundLibrary::Sightings(SoundId id) {
    return Guarded("read the sound's sightings", [&]() -> LibraryResult<std::vector<Sighting>> {
        Statement s(m_db.get(),
                    std::string("SELECT time, ") + kOriginColumns + " FROM sighting WHERE sound_id = ?1 ORDER BY id");
        s.Bind(1, id);
        std::vector<Sighting> sightings;
        while (s.Step()) sightings.push_back({FromMillis(s.Int(0)), ReadOrigin(s, 1)});
        if (sightings.empty()) return NoSound(id);
        return sightings;
    });
}

namespace {

using SqlValue = std::variant<std::int64_t, std::string>;

// Where the sounds come from, a WHERE clause and the values of its
// parameters, in order.
struct Filter {
    std::string from = " FROM sound s";
    std::string sql;
    std::vector<SqlValue> values;

    void BindTo(Statement& s) const {
        int index = 1;
        for (const SqlValue& v : values) {
            if (const auto* n = std::get_if<std::int64_t>(&v))
                s.Bind(index++, *n);
            else
                s.Bind(index++, std::get<std::string>(v));
        }
    }
};

std::string LikePattern(const std::string& text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A search of this many sounds or fewer is read from the text index; one
// that more sounds match fills a page soon enough by walking the sort
// order's index.
constexpr std::size_t kFewTextMatches = 200;

// Characters, not bytes: the trigram index needs three to look anything up.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The text as one phrase of the index's query language: within its quotes
// only a quote means anything, and doubled it is itself.
std::string Phrase(const std::string& text) {
    std::string phrase = "\"";
    for (const char c : text) {
        if (c == '"') phrase += '"';
        phrase += c;
    }
    return phrase + "\"";
}

void AddFlags(sqlite3* db, const ListQuery& query, Filter& f) {
    if (query.starredOnly) f.sql += " AND s.starred = 1";
    if (query.origin) {
        f.sql += " AND s.origin = ?";
        f.values.emplace_back(std::string(OriginKindName(*query.origin)));
    }
    std::vector<std::string> labels;
    f.sql += LabelCondition(db, query, labels);
    f.values.insert(f.values.end(), labels.begin(), labels.end());
}

// `few`: the sounds the text index found for the search, when it was asked.
Filter FilterOf(sqlite3* db, const ListQuery& query, const std::optional<std::vector<SoundId>>& few) {
    Filter f{" FROM sound s", " WHERE 1", {}};
    if (few) {
        // The ids in the statement itself: SQLite reads these rows by id and
        // sorts them, rather than walking an index past a million others.
        f.sql += " AND s.id IN (";
        for (std::size_t i = 0; i < few->size(); ++i) f.sql += (i == 0 ? "" : ",") + std::to_string((*few)[i]);
        f.sql += ")";
    } else if (!query.search.empty()) {
        // A search that is an origin's word ("evolved") finds the sounds
        // that came from there too; only then is the origin looked at, so
        // other searches walk the name and note index alone.
        const std::optional<OriginKind> named = OriginKindFromName(LowerCase(query.search));
        f.sql += named ? " AND (s.name LIKE ? ESCAPE '\\' OR s.note LIKE ? ESCAPE '\\' OR s.origin = ?)"
                       : " AND (s.name LIKE ? ESCAPE '\\' OR s.note LIKE ? ESCAPE '\\')";
        f.values.emplace_back(LikePattern(query.search));
        f.values.emplace_back(LikePattern(query.search));
        if (named) f.values.emplace_back(std::string(OriginKindName(*named)));
    }
    AddFlags(db, query, f);
    return f;
}

// Every sound the text index finds for the search, read from it: what it
// costs grows with the matches, wherever they lie in the list's order.
Filter MatchesOf(sqlite3* db, const ListQuery& query) {
    Filter f{" FROM sound_text t CROSS JOIN sound s ON s.id = t.rowid", " WHERE sound_text MATCH ?", {}};
    f.values.emplace_back(Phrase(query.search));
    AddFlags(db, query, f);
    return f;
}

const char* SortSql(SortColumn column) {
    switch (column) {
        case SortColumn::Time:
            return "s.last_seen";
        case SortColumn::Name:
            return "s.name";
        case SortColumn::Origin:
            return "s.origin";
        case SortColumn::Star:
            return "s.starred";
        case SortColumn::Note:
            return "s.note";
    }
    return "s.last_seen";
}

SqlValue SortValue(SortColumn column, const SoundRow& row) {
    switch (column) {
        case SortColumn::Time:
            return Millis(row.lastSeen);
        case SortColumn::Name:
            return row.name;
        case SortColumn::Origin:
            return std::string(OriginKindName(row.origin.kind));
        case SortColumn::Star:
            return std::int64_t{row.starred ? 1 : 0};
        case SortColumn::Note:
            return row.note;
    }
    return Millis(row.lastSeen);
}

}  // namespace

namespace {

// Runs `read` and gives up once `budget` has passed: nothing then.
template <class F>
auto WithinTime(sqlite3* db, std::chrono::milliseconds budget, F&& read) -> std::optional<decltype(read())> {
    struct Deadline {
        std::chrono::steady_clock::time_point at;
    } deadline{std::chrono::steady_clock::now() + budget};
    sqlite3_progress_handler(
        db, 1000, [](void* d) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(d)->at ? 1 : 0; },
        &deadline);
    try {
        auto result = read();
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        return result;
    } catch (const SqlFailure& f) {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if ((f.code & 0xFF) != SQLITE_INTERRUPT) throw;
        return std::nullopt;
    }
}

// One page of the list by the filter.
std::vector<SoundRow> ListPage(sqlite3* db, Filter f, const ListQuery& query, const SoundRow* after, std::size_t limit) {
    const std::string column = SortSql(query.sort);
    const bool byTime = query.sort == SortColumn::Time;
    // The list goes on after the last row shown, by its place in the
    // order (the sort column, then the time, then the id), so a page
    // costs the same however far down it is.
    const std::string key = byTime ? "(s.last_seen, s.id)" : "(" + column + ", s.last_seen, s.id)";
    const char* dir = query.descending ? " DESC" : "";
    if (after != nullptr) {
        f.sql += " AND " + key + (query.descending ? " < " : " > ") + (byTime ? "(?, ?)" : "(?, ?, ?)");
        if (!byTime) f.values.push_back(SortValue(query.sort, *after));
        f.values.emplace_back(Millis(after->lastSeen));
        f.values.emplace_back(after->id);
    }
    const std::string order =
        " ORDER BY " + (byTime ? std::string() : column + dir + ", ") + "s.last_seen" + dir + ", s.id" + dir;
    f.values.emplace_back(static_cast<std::int64_t>(limit));
    // The page's ids come from the sort column's index alone; then only
    // those rows are read, with their sightings.
    Statement s(db, std::string(kRowSelect) + " FROM (SELECT s.id" + f.from + f.sql + order +
                                " LIMIT ?) p CROSS JOIN sound s ON s.id = p.id" + kRowJoin + order);
    f.BindTo(s);
    std::vector<SoundRow> rows;
    while (s.Step()) rows.push_back(ReadRow(s));
    return rows;
}

}  // namespace

LibraryResult<std::vector<SoundRow>> SoundLibrary::List(const ListQuery& query, const SoundRow* after,
                                                        std::size_t limit) {
    return Guarded("list the library", [&]() -> LibraryResult<std::vector<SoundRow>> {
        std::optional<std::vector<SoundId>> few = FewTextMatches(query);
        if (few || !TextIndexServes(query))
            return ListPage(m_db.get(), FilterOf(m_db.get(), query, few), query, after, limit);
        // Many matches: walking the sort order's index fills a page at once
        // when they are spread through it, but reads nearly all of it when
        // they lie far down (a date only old sounds have). The walk goes
        // first, for a moment; then the text index reads every match.
        const auto walk = [&] {
            return ListPage(m_db.get(), FilterOf(m_db.get(), query, std::nullopt), query, after, limit);
        };
        if (m_walkBudget.count() > 0)
            if (auto rows = WithinTime(m_db.get(), m_walkBudget, walk)) return std::move(*rows);
        return ListPage(m_db.get(), MatchesOf(m_db.get(), query), query, after, limit);
    });
}

bool SoundLibrary::TextIndexServes(const ListQuery& query) const {
    // An origin's word finds the sounds from there as well, which the text
    // index does not know.
    return m_textIndex && Characters(query.search) >= 3 && !OriginKindFromName(LowerCase(query.search));
}

std::optional<std::vector<SoundId>> SoundLibrary::FewTextMatches(const ListQuery& query) {
    if (!TextIndexServes(query)) return std::nullopt;
    Statement s(m_db.get(), "SELECT rowid FROM sound_text WHERE sound_text MATCH ?1 LIMIT ?2");
    s.Bind(1, Phrase(query.search)).Bind(2, static_cast<std::int64_t>(kFewTextMatches + 1));
    std::vector<SoundId> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    if (ids.size() > kFewTextMatches) return std::nullopt;
    return ids;
}

LibraryResult<std::int64_t> SoundLibrary::Count(const ListQuery& query) {
    return Guarded("count the library's sounds", [&]() -> LibraryResult<std::int64_t> {
        const Filter f = FilterOf(m_db.get(), query, FewTextMatches(query));
        Statement s(m_db.get(), "SELECT count(*)" + f.from + f.sql);
        f.BindTo(s);
        s.Step();
        return s.Int(0);
    });
}

LibraryResult<void> SoundLibrary::SetStarred(SoundId id, bool starred) {
    if (auto w = Writable(); !w) return w;
    return Guarded("star the sound", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        Statement s(m_db.get(), "UPDATE sound SET starred = ?2 WHERE id = ?1");
        s.Bind(1, id).Bind(2, std::int64_t{starred ? 1 : 0}).Run();
        if (sqlite3_changes(m_db.get()) == 0) return NoSound(id);
        tx.Commit();
        return {};
    });
}

LibraryResult<void> SoundLibrary::SetNote(SoundId id, const std::string& note) {
    if (auto w = Writable(); !w) return w;
    return Guarded("save the note", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        Statement s(m_db.get(), "UPDATE sound SET note = ?2 WHERE id = ?1");
        s.Bind(1, id).Bind(2, note).Run();
        if (sqlite3_changes(m_db.get()) == 0) return NoSound(id);
        tx.Commit();
        return {};
    });
}

LibraryResult<std::vector<RemovedSound>> SoundLibrary::Remove(const std::vector<SoundId>& ids) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("remove the sounds", [&]() -> LibraryResult<std::vector<RemovedSound>> {
        WriteTransaction tx(m_db.get());
        std::vector<RemovedSound> removed;
        for (const SoundId id : ids) {
            std::optional<LibrarySound> sound = ReadSound(m_db.get(), id);
            if (!sound) return NoSound(id);
            RemovedSound r{std::move(*sound), {}, {}};
            Statement sightings(m_db.get(), std::string("SELECT id, time, ") + kOriginColumns +
                                                " FROM sighting WHERE sound_id = ?1 ORDER BY id");
            sightings.Bind(1, id);
            while (sightings.Step())
                r.sightings.push_back({sightings.Int(0), {FromMillis(sightings.Int(1)), ReadOrigin(sightings, 2)}});
            r.labels = ReadKeptLabels(m_db.get(), id);
            for (const char* sql : {"DELETE FROM sighting WHERE sound_id = ?1",
                                    "DELETE FROM message WHERE sound_id = ?1", "DELETE FROM sound WHERE id = ?1"}) {
                Statement s(m_db.get(), sql);
                s.Bind(1, id).Run();
            }
            removed.push_back(std::move(r));
        }
        tx.Commit();
        return removed;
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::Restore(const std::vector<RemovedSound>& removed) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("put the sounds back", [&]() -> LibraryResult<std::vector<SoundId>> {
        WriteTransaction tx(m_db.get());
        SoundWriter writer(m_db.get());
        std::vector<SoundId> ids;
        for (const RemovedSound& r : removed) {
            const SoundRow& row = r.sound.row;
            SoundId target = row.id;
            if (const std::optional<SoundId> existing = writer.Find(r.sound.message)) {
                target = *existing;
                // Nothing of either is lost.
                JoinStarAndNote(m_db.get(), target, row.starred, row.note);
            } else {
                Statement sound(m_db.get(), "INSERT INTO sound (id, name, starred, note) VALUES (?1, ?2, ?3, ?4)");
                sound.Bind(1, row.id)
                    .Bind(2, row.name)
                    .Bind(3, std::int64_t{row.starred ? 1 : 0})
                    .Bind(4, row.note)
                    .Run();
                Statement message(m_db.get(), "INSERT INTO message (sound_id, bytes) VALUES (?1, ?2)");
                message.Bind(1, row.id).BindBlob(2, r.sound.message).Run();
            }
            Statement sighting(m_db.get(), std::string("INSERT INTO sighting (id, sound_id, time, ") + kOriginColumns +
                                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
            for (const RemovedSound::Kept& k : r.sightings) {
                sighting.Bind(1, k.id).Bind(2, target).Bind(3, Millis(k.sighting.time));
                BindOrigin(sighting, 4, k.sighting.origin);
                sighting.Run();
                sighting.Reset();
            }
            RefreshFromSightings(m_db.get(), target);
            RestoreKeptLabels(m_db.get(), target, r.labels);
            ids.push_back(target);
        }
        tx.Commit();
        return ids;
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::StarredIds() {
    return Guarded("list the starred sounds", [&]() -> LibraryResult<std::vector<SoundId>> {
        Statement s(m_db.get(), "SELECT id FROM sound WHERE starred = 1 ORDER BY last_seen DESC, id DESC");
        std::vector<SoundId> ids;
        while (s.Step()) ids.push_back(s.Int(0));
        return ids;
    });
}

LibraryResult<std::vector<Bytes>> SoundLibrary::RecentlySeen(std::size_t limit) {
    return Guarded("read the sounds seen last", [&]() -> LibraryResult<std::vector<Bytes>> {
        Statement s(m_db.get(),
                    "SELECT sighting.sound_id, message.bytes FROM shown "
                    "JOIN sighting ON sighting.id = shown.sighting_id "
                    "JOIN message ON message.sound_id = sighting.sound_id "
                    "ORDER BY shown.sighting_id DESC LIMIT ?1");
        s.Bind(1, static_cast<std::int64_t>(limit));
        std::vector<Bytes> seen;
        SoundId last = 0;
        while (s.Step()) {
            if (s.Int(0) == last) continue;
            last = s.Int(0);
            seen.push_back(s.Blob(1));
        }
        return seen;
    });
}

LibraryResult<std::size_t> SoundLibrary::ExportSyx(const std::vector<SoundId>& ids, const std::string& path) {
    return ExportSyx(ids, path, WriteOptions{});
}

LibraryResult<std::size_t> SoundLibrary::ExportSyx(const std::vector<SoundId>& ids, const std::string& path,
                                                   WriteOptions options) {
    if (ids.empty()) return Failure(LibraryFailure::NotFound, "there are no sounds to export");
    std::vector<Bytes> messages;
    std::string leftOut;  // the damaged sounds, one after another
    const LibraryResult<void> read = Guarded("read the sounds to export", [&]() -> LibraryResult<void> {
        Statement s(m_db.get(), "SELECT (SELECT bytes FROM message WHERE sound_id = id) FROM sound WHERE id = ?1");
        for (const SoundId id : ids) {
            s.Bind(1, id);
            if (!s.Step()) return NoSound(id);
            Bytes bytes = s.Blob(0);
            if (const std::string damage = DamageOf(id, s.IsNull(0) ? nullptr : &bytes); !damage.empty())
                leftOut += (leftOut.empty() ? "" : "; ") + damage;
            else
                messages.push_back(std::move(bytes));
            s.Reset();
        }
        return {};
    });
    if (!read) return read.error();
    if (messages.empty()) return Failure(LibraryFailure::Damaged, leftOut + "; nothing was exported");

    // An export over the library itself would destroy what it exports.
    for (ProtectedFile& own : LibraryFiles(m_path)) options.protectedFiles.push_back(std::move(own));
    const WriteResult written = WriteSyxFile(path, messages, options);
    if (!written) return Failure(LibraryFailure::File, written.Message());
    if (!leftOut.empty())
        return Failure(LibraryFailure::Damaged, leftOut + "; left out of " + Quoted(path) + ", which holds the other " +
                                                    std::to_string(messages.size()) +
                                                    (messages.size() == 1 ? " sound" : " sounds"));
    return messages.size();
}

LibraryResult<ImportReport> SoundLibrary::Import(const std::vector<std::string>& paths, LibraryTime time,
                                                 const ScanControl& control) {
    if (auto w = Writable(); !w) return w.error();
    ImportReport report;
    std::vector<NewSound> batch;
    const auto flush = [&]() -> LibraryResult<void> {
        if (batch.empty()) return {};
        return Guarded("import the sounds", [&]() -> LibraryResult<void> {
            WriteTransaction tx(m_db.get());
            SoundWriter writer(m_db.get());
            std::size_t stored = 0;
            for (const NewSound& sound : batch)
                if (writer.Add(sound).isNew) ++stored;
            tx.Commit();
            report.stored += stored;
            report.seenAgain += batch.size() - stored;
            batch.clear();
            return {};
        });
    };
    const auto failed = [&report](const LibraryError& e) {
        return LibraryError{e.failure, e.message + " (" + std::to_string(report.stored + report.seenAgain) +
                                           " sounds were imported before)"};
    };

    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        const Origin origin = Origin::ImportedFrom(ec ? path : absolute.lexically_normal().string());
        // The file streams by: only a batch of sounds is held at a time.
        std::optional<LibraryError> failure;
        const ScanReport scan = ScanSoundFile(path, control, [&](std::uint64_t, const Sound::Message& message) {
            batch.push_back({Bytes(message.begin(), message.end()), origin, time});
            if (batch.size() < kImportBatch) return true;
            if (const LibraryResult<void> done = flush(); !done) {
                failure = done.error();
                return false;
            }
            std::this_thread::sleep_for(kImportPause);
            return true;
        });
        if (failure) return failed(*failure);
        const bool opened = !scan.fault || scan.fault->fault == ReadFault::CannotRead ||
                            scan.fault->fault == ReadFault::NotSounds;
        if (opened) ++report.files;
        for (const ScanSkip& skip : scan.skipped) report.skipped.push_back({path, skip.offset, skip.reason});
        if (scan.moreSkipped != 0)
            report.skipped.push_back({path, std::nullopt,
                                      "and " + std::to_string(scan.moreSkipped) + " more places that are not sounds"});
        if (scan.fault)
            report.skipped.push_back({path, std::nullopt, scan.fault->Reason()});
        else if (scan.sounds == 0 && scan.skipped.empty())
            report.skipped.push_back({path, std::nullopt, "is empty"});
        if (scan.fault && scan.fault->fault == ReadFault::Cancelled) break;
    }
    if (const LibraryResult<void> done = flush(); !done) return failed(done.error());
    return report;
}

LibraryResult<std::string> SoundLibrary::Backup(const std::string& target) {
    const bool dated = target.empty();
    const std::string path =
        dated ? (BackupFolder(m_path) / (BackupPrefix(m_path) + LocalDate(m_clock(), true) + ".sqlite"))
                    .string()
              : target;
    const std::string cannot = "cannot back up the library to " + Quoted(path) + ": ";
    // A dated backup made again within the same second replaces the first.
    if (!dated && Exists(path)) return Failure(LibraryFailure::File, cannot + "a file of that name is there already");
    std::error_code ec;
    fs::create_directories(FolderOf(path), ec);
    if (ec) return Failure(LibraryFailure::File, cannot + "its folder cannot be made (" + ec.message() + ")");
    // Written beside, and renamed once whole: a backup is never half there.
    const std::string part = path + ".part";
    fs::remove(part, ec);
    try {
        Connection copy = Connect(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", m_db.get(), "main");
        if (backup == nullptr) ThrowSql(copy.get(), sqlite3_extended_errcode(copy.get()));
        // One step: the source is read in one transaction, a consistent
        // copy while other programs write (WAL readers never block them).
        sqlite3_backup_step(backup, -1);
        const int rc = sqlite3_backup_finish(backup);
        if (rc != SQLITE_OK) ThrowSql(copy.get(), rc);
        copy.reset();
        fs::rename(part, path, ec);
        if (ec) throw SqlFailure{SQLITE_CANTOPEN, "the copy cannot be renamed (" + ec.message() + ")", ec.value()};
    } catch (const SqlFailure& f) {
        fs::remove(part, ec);
        return FromSql(f, "back up the library to " + Quoted(path), m_path);
    }
    if (dated) {
        const std::vector<fs::path> backups = BackupsOf(m_path);
        for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i) fs::remove(backups[i], ec);
    }
    return path;
}

LibraryResult<std::int64_t> SoundLibrary::SaveRepairedCopy(const std::string& target) {
    const std::string cannot = "cannot save a repaired copy to " + Quoted(target) + ": ";
    if (Exists(target)) return Failure(LibraryFailure::File, cannot + "a file of that name is there already");
    const std::string part = target + ".part";
    std::error_code ec;
    fs::remove(part, ec);
    // VACUUM INTO writes every row anew and builds the indexes from them;
    // the copy must then pass SQLite's full check.
    bool whole = false;
    try {
        sqlite3_exec(m_db.get(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        Statement vacuum(m_db.get(), "VACUUM INTO ?1");
        vacuum.Bind(1, part).Run();
        Connection copy = Connect(part, SQLITE_OPEN_READWRITE);
        whole = Damage(copy.get(), "integrity_check").empty();
    } catch (const SqlFailure&) {
        whole = false;
    }
    if (IsReadOnly()) sqlite3_exec(m_db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    if (!whole) {
        // Sound by sound: a new library takes in all that can be read.
        fs::remove(part, ec);
        LibraryResult<std::unique_ptr<SoundLibrary>> fresh = Open(part);
        if (!fresh) return Failure(fresh.error().failure, cannot + fresh.error().message);
        (*fresh)->m_checked = (*fresh)->m_fullyChecked = true;
        const LibraryResult<MergeReport> taken = (*fresh)->MergeFrom(m_db.get(), m_path);
        fresh->reset();
        if (!taken) {
            fs::remove(part, ec);
            return Failure(taken.error().failure, cannot + taken.error().message);
        }
    }
    std::int64_t sounds = 0;
    try {
        Connection copy = Connect(part, SQLITE_OPEN_READWRITE);
        Statement count(copy.get(), "SELECT count(*) FROM sound");
        if (count.Step()) sounds = count.Int(0);
    } catch (const SqlFailure& f) {
        fs::remove(part, ec);
        return FromSql(f, "check the repaired copy " + Quoted(target), m_path);
    }
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        return Failure(LibraryFailure::File, cannot + ec.message());
    }
    return sounds;
}

LibraryResult<MergeReport> SoundLibrary::Merge(const std::string& otherPath) {
    const std::string cannot = "cannot merge " + Quoted(otherPath) + " into the library: ";
    std::error_code ec;
    const fs::file_status status = fs::status(otherPath, ec);
    if (status.type() == fs::file_type::not_found)
        return Failure(LibraryFailure::CannotOpen, cannot + "there is no such file");
    if (ec) return Failure(LibraryFailure::CannotOpen, cannot + ec.message());
    if (status.type() != fs::file_type::regular)
        return Failure(LibraryFailure::Foreign, cannot + "it is not a regular file");
    if (fs::equivalent(otherPath, m_path, ec)) return Failure(LibraryFailure::Foreign, cannot + "it is this library");
    if (access(otherPath.c_str(), R_OK) != 0)
        return Failure(LibraryFailure::CannotOpen, cannot + "the file cannot be read (" + SystemError() + ")");

    Connection other;
    FileFacts facts;
    try {
        other = ConnectReadOnly(otherPath);
        facts = Inspect(other.get());
    } catch (const SqlFailure& f) {
        if ((f.code & 0xFF) == SQLITE_NOTADB)
            return Failure(LibraryFailure::Foreign, cannot + "it is not a Pelorin library (" + f.message + ")");
        return Failure(LibraryFailure::CannotOpen, cannot + f.message);
    }
    if (!facts.Pelorin()) return Failure(LibraryFailure::Foreign, cannot + "it is not a Pelorin library");
    if (!facts.KnownVersion())
        return Failure(LibraryFailure::Foreign, cannot + "its library version " + std::to_string(facts.version) +
                                                    " is not one this Pelorin reads (1 to " +
                                                    std::to_string(kLibraryVersion) + ")");
    if (auto w = Writable(); !w) return w.error();
    return MergeFrom(other.get(), otherPath);
}

namespace {

// A sound of another library, as far as it could be read.
struct OtherSound {
    SoundId id = 0;
    bool starred = false;
    std::string note;
    std::optional<Bytes> bytes;
    std::vector<Sighting> sightings;
};

// Every sound id that any of the other library's tables names, each table
// read as far as it can be: a damaged page ends one listing, not all.
std::set<SoundId> OtherIds(sqlite3* other, std::vector<std::string>& problems) {
    std::set<SoundId> ids;
    for (const char* sql : {"SELECT id FROM sound", "SELECT sound_id FROM message", "SELECT sound_id FROM sighting"}) {
        try {
            Statement s(other, sql);
            while (s.Step()) ids.insert(s.Int(0));
        } catch (const SqlFailure& f) {
            problems.push_back("part of it could not be read (" + f.message + ")");
        }
    }
    return ids;
}

OtherSound ReadOther(sqlite3* other, SoundId id) {
    OtherSound sound;
    sound.id = id;
    Statement s(other,
                "SELECT (SELECT starred FROM sound WHERE id = ?1), (SELECT note FROM sound WHERE id = ?1),"
                " (SELECT bytes FROM message WHERE sound_id = ?1)");
    s.Bind(1, id);
    s.Step();
    sound.starred = s.Int(0) != 0;
    sound.note = s.Text(1);
    if (!s.IsNull(2)) sound.bytes = s.Blob(2);
    Statement sightings(other, std::string("SELECT time, ") + kOriginColumns +
                                   " FROM sighting WHERE sound_id = ?1 ORDER BY id");
    sightings.Bind(1, id);
    while (sightings.Step()) sound.sightings.push_back({FromMillis(sightings.Int(0)), ReadOrigin(sightings, 1)});
    return sound;
}

}  // namespace

LibraryResult<MergeReport> SoundLibrary::MergeFrom(sqlite3* other, const std::string& name) {
    MergeReport report;
    const std::set<SoundId> ids = OtherIds(other, report.skipped);
    std::vector<OtherSound> batch;
    const auto flush = [&]() -> LibraryResult<void> {
        if (batch.empty()) return {};
        return Guarded("merge the sounds", [&]() -> LibraryResult<void> {
            WriteTransaction tx(m_db.get());
            SoundWriter writer(m_db.get());
            Statement known(m_db.get(), std::string("SELECT 1 FROM sighting WHERE sound_id = ?1 AND time = ?2") +
                                            " AND origin = ?3 AND seed IS ?4 AND draw IS ?5 AND morph IS ?6" +
                                            " AND date_text IS ?7 AND path IS ?8 AND generation IS ?9" +
                                            " AND parents IS ?10 AND amount IS ?11 AND locks IS ?12");
            MergeReport added;
            for (OtherSound& sound : batch) {
                std::optional<SoundId> target = writer.Find(*sound.bytes);
                if (!target) ++added.added;
                // A sound without sightings (a damaged table) came from the
                // other library now.
                if (sound.sightings.empty()) sound.sightings.push_back({m_clock(), Origin::ImportedFrom(name)});
                for (const Sighting& sighting : sound.sightings) {
                    if (target) {
                        known.Bind(1, *target).Bind(2, Millis(sighting.time));
                        BindOrigin(known, 3, sighting.origin);
                        const bool there = known.Step();
                        known.Reset();
                        if (there) continue;
                    }
                    target = writer.Add({*sound.bytes, sighting.origin, sighting.time}).id;
                    ++added.sightings;
                }
                JoinStarAndNote(m_db.get(), *target, sound.starred, sound.note);
            }
            tx.Commit();
            report.sounds += batch.size();
            report.added += added.added;
            report.sightings += added.sightings;
            batch.clear();
            return {};
        });
    };
    for (const SoundId id : ids) {
        try {
            OtherSound sound = ReadOther(other, id);
            const std::string damage = DamageOf(id, sound.bytes ? &*sound.bytes : nullptr);
            if (!damage.empty()) {
                report.skipped.push_back(damage);
                continue;
            }
            batch.push_back(std::move(sound));
        } catch (const SqlFailure& f) {
            report.skipped.push_back("sound " + std::to_string(id) + " could not be read (" + f.message + ")");
            continue;
        }
        if (batch.size() < kImportBatch) continue;
        if (const LibraryResult<void> done = flush(); !done) return done.error();
        std::this_thread::sleep_for(kImportPause);
    }
    if (const LibraryResult<void> done = flush(); !done) return done.error();
    const LibraryResult<void> labels = Guarded("merge the tags and lists", [&]() -> LibraryResult<void> {
        MergeLabels(other, m_db.get());
        return {};
    });
    if (!labels) return labels.error();
    return report;
}

LibraryResult<std::size_t> SoundLibrary::EachSoundValues(const std::function<void(const SoundValues&)>& visit) {
    return Guarded("read the sounds' values", [&]() -> LibraryResult<std::size_t> {
        return ReadEachSoundValues(m_db.get(), visit);
    });
}
