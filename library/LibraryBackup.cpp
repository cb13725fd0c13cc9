#include "SoundLibrary.h"

#include <algorithm>
#include <ctime>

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

}  // namespace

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
