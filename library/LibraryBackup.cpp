#include "SoundLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include <unistd.h>

#include "LibraryDb.h"

// Backups: a copy of the library in backups/ beside it, the day's one made
// before the day's first write, the newest kBackupsKept kept.

using namespace libdb;

namespace {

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

// "library-2024-05-17-120322.sqlite", or with "-2", "-3" ... before the
// dot for a second backup within the same second. Gives the number (1 for
// none), or 0 when the name is not a backup's.
int BackupNumber(const std::string& name, const std::string& prefix) {
    constexpr std::string_view shape = "####-##-##-######";
    constexpr std::string_view suffix = ".sqlite";
    if (name.size() < prefix.size() + shape.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[prefix.size() + i];
        if (shape[i] == '#' ? (c < '0' || c > '9') : c != shape[i]) return 0;
    }
    const std::string rest = name.substr(prefix.size() + shape.size(),
                                         name.size() - prefix.size() - shape.size() - suffix.size());
    if (rest.empty()) return 1;
    if (rest.size() < 2 || rest.size() > 5 || rest[0] != '-' || rest[1] == '0') return 0;
    int number = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        number = number * 10 + (rest[i] - '0');
    }
    return number >= 2 ? number : 0;
}

// The dated backups of the library, oldest first: by their time, then
// their number within the second.
std::vector<fs::path> BackupsOf(const std::string& libraryPath) {
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> found;
    const std::string prefix = BackupPrefix(libraryPath);
    std::error_code ec;
    for (fs::directory_iterator it(BackupFolder(libraryPath), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const int number = BackupNumber(name, prefix); number != 0)
            found.push_back({{name.substr(0, prefix.size() + 17), number}, it->path()});
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}

// A name no backup has yet, after every other of the same second: the
// time's, or the next number within its second.
std::string FreeBackupName(const std::string& libraryPath, LibraryTime now) {
    const std::string name = BackupPrefix(libraryPath) + LocalDate(now, true);
    int last = 0;
    for (const fs::path& backup : BackupsOf(libraryPath)) {
        const std::string other = backup.filename().string();
        if (other.rfind(name, 0) == 0) last = std::max(last, BackupNumber(other, BackupPrefix(libraryPath)));
    }
    const fs::path stem = BackupFolder(libraryPath) / name;
    std::string path = stem.string();
    if (last != 0) {
        path += '-';
        path += std::to_string(last + 1);
    }
    return path + ".sqlite";
}

bool HasBackupOfDay(const std::string& libraryPath, LibraryTime now) {
    const std::string today = BackupPrefix(libraryPath) + LocalDate(now, false);
    for (const fs::path& backup : BackupsOf(libraryPath))
        if (backup.filename().string().rfind(today, 0) == 0) return true;
    return false;
}

bool HoldsSounds(sqlite3* db) {
    Statement any(db, "SELECT EXISTS (SELECT 1 FROM sound)");
    return any.Step() && any.Int(0) != 0;
}

// Copies the library open on `source` with SQLite's online backup into
// `target` (empty: a new dated backup beside the library at `libraryPath`,
// the oldest beyond kBackupsKept removed). Returns the path written.
LibraryResult<std::string> CopyLibrary(sqlite3* source, const std::string& libraryPath, const std::string& target,
                                       LibraryTime now) {
    const bool dated = target.empty();
    std::error_code ec;
    if (dated) fs::create_directories(BackupFolder(libraryPath), ec);
    std::string path = dated ? FreeBackupName(libraryPath, now) : target;
    const std::string cannot = "cannot back up the library to " + Quoted(path) + ": ";
    if (!dated && Exists(path)) return Failure(LibraryFailure::File, cannot + "a file of that name is there already");
    fs::create_directories(FolderOf(path), ec);
    if (ec) return Failure(LibraryFailure::File, cannot + "its folder cannot be made (" + ec.message() + ")");
    // Written beside under a name of this writer's own, and given its name
    // once whole: a backup is never half there, and two backups made at once
    // (the window's day backup and Back Up Now, or two programs) never write
    // into one file.
    static std::atomic<unsigned> writers{0};
    const std::string part =
        path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(writers.fetch_add(1));
    fs::remove(part, ec);
    try {
        Connection copy = Connect(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source, "main");
        if (backup == nullptr) ThrowSql(copy.get(), sqlite3_extended_errcode(copy.get()));
        // One step: the source is read in one transaction, a consistent
        // copy while other programs write (WAL readers never block them).
        sqlite3_backup_step(backup, -1);
        const int rc = sqlite3_backup_finish(backup);
        if (rc != SQLITE_OK) ThrowSql(copy.get(), rc);
        copy.reset();
        if (dated) {
            // The name is claimed by a hard link, which fails where a backup
            // of the same second got there first: then the next number.
            for (int tries = 0;; ++tries) {
                if (link(part.c_str(), path.c_str()) == 0) break;
                if (errno != EEXIST || tries == 100) {
                    const int error = errno;
                    throw SqlFailure{SQLITE_CANTOPEN, "the copy cannot be named (" + std::string(std::strerror(error)) + ")",
                                     error};
                }
                path = FreeBackupName(libraryPath, now);
            }
            fs::remove(part, ec);
        } else {
            fs::rename(part, path, ec);
            if (ec) throw SqlFailure{SQLITE_CANTOPEN, "the copy cannot be renamed (" + ec.message() + ")", ec.value()};
        }
    } catch (const SqlFailure& f) {
        fs::remove(part, ec);
        return FromSql(f, "back up the library to " + Quoted(path), libraryPath);
    }
    if (dated) {
        const std::vector<fs::path> backups = BackupsOf(libraryPath);
        for (std::size_t i = 0; i + SoundLibrary::kBackupsKept < backups.size(); ++i) fs::remove(backups[i], ec);
    }
    return path;
}

// Why a damaged library gets no backup: a damaged copy must never push a
// good one out of the seven.
LibraryError RefusedBackup(const std::string& reason) {
    return Failure(LibraryFailure::Damaged, "no backup was made: " + reason);
}

}  // namespace

void SoundLibrary::BackUpIfDue() {
    const LibraryTime now = m_clock();
    const std::int64_t day = LocalDay(now);
    if (day == m_backupDay) return;
    m_backupDay = day;
    if (HasBackupOfDay(m_path, now)) return;
    const std::string notMade = "the day's backup of the library was not made: ";
    try {
        // Nothing to keep yet.
        if (!HoldsSounds(m_db.get())) return;
        if (!m_fullyChecked) {
            SetHealth(Health(m_db.get(), "integrity_check", true));
            if (IsReadOnly()) return;
        }
    } catch (const SqlFailure& f) {
        m_backupProblem = notMade + FromSql(f, "check the library", m_path).message;
        return;
    }
    const LibraryResult<std::string> made = CopyLibrary(m_db.get(), m_path, {}, now);
    if (!made) m_backupProblem = notMade + made.error().message;
}

LibraryResult<std::string> SoundLibrary::BackUpDay(const std::string& path, LibraryTime now,
                                                   const std::optional<HealthReport>& verdict) {
    if (HasBackupOfDay(path, now)) return std::string();
    try {
        const bool writable = access(path.c_str(), W_OK) == 0;
        Connection db = writable ? Connect(path, SQLITE_OPEN_READWRITE) : ConnectReadOnly(path);
        if (!HoldsSounds(db.get())) return std::string();
        const HealthReport report = verdict ? *verdict : Health(db.get(), "integrity_check", writable);
        if (!report.Passed()) return RefusedBackup(DamagedReason(report.damage));
        return CopyLibrary(db.get(), path, {}, now);
    } catch (const SqlFailure& f) {
        if (IsCorruption(f)) return RefusedBackup(DamagedReason(f.message));
        return FromSql(f, "make the day's backup of the library", path);
    }
}

LibraryResult<std::string> SoundLibrary::Backup(const std::string& target) {
    if (m_damaged) return RefusedBackup(m_readOnlyReason);
    // On a connection of its own, which may run the search index's check
    // even where this one only reads.
    const LibraryResult<HealthReport> health = CheckHealth(m_path);
    if (!health) return health.error();
    if (!health->Passed()) {
        SetHealth(*health);
        return RefusedBackup(DamagedReason(health->damage));
    }
    return CopyLibrary(m_db.get(), m_path, target, m_clock());
}
