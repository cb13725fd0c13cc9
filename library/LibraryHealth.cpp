#include "SoundLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include <string_view>

#include "LibraryDb.h"

// Health: whether the file may be written, and SQLite's checks that decide
// it before the session's first write.

using namespace libdb;

namespace libdb {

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

// The search index's own check. SQLite's check does not look inside it,
// and a damaged one answers searches wrongly without any error. FTS5 runs
// its check as a write that writes nothing: it needs a connection that may
// write, and holds the write lock while it runs.
std::string IndexDamage(sqlite3* db) {
    try {
        Exec(db, "INSERT INTO sound_text (sound_text) VALUES ('integrity-check')");
        return {};
    } catch (const SqlFailure& f) {
        if (IsCorruption(f)) return kIndexDamage;
        throw;
    }
}

HealthReport Health(sqlite3* db, const char* pragma, bool checkIndex) {
    HealthReport report;
    report.full = std::string_view(pragma) == "integrity_check";
    report.damage = Damage(db, pragma);
    if (report.Passed() && checkIndex && HasTextIndex(db)) {
        report.damage = IndexDamage(db);
        report.indexOnly = !report.Passed();
        report.indexChecked = true;
    }
    return report;
}

}  // namespace libdb

LibraryResult<HealthReport> SoundLibrary::CheckHealth(const std::string& path, bool full) {
    const char* pragma = full ? "integrity_check" : "quick_check";
    try {
        // The index's check needs a connection that may write; a file that
        // cannot be written gets SQLite's check alone, and its index is then
        // never trusted (its searches read the sounds).
        const bool writable = access(path.c_str(), W_OK) == 0 && access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
        if (!Exists(path)) return Failure(LibraryFailure::CannotOpen, "there is no library " + Quoted(path));
        Connection db = writable ? Connect(path, SQLITE_OPEN_READWRITE) : ConnectReadOnly(path);
        return Health(db.get(), pragma, writable);
    } catch (const SqlFailure& f) {
        if (IsCorruption(f)) {
            HealthReport report;
            report.full = full;
            report.damage = f.message;
            return report;
        }
        return FromSql(f, "check the library", path);
    }
}

void SoundLibrary::SetHealth(const HealthReport& report) {
    m_checked = true;
    m_fullyChecked = m_fullyChecked || report.full;
    m_indexTrusted = report.Passed() && report.indexChecked;
    m_passedHere = report.Passed() && report.indexChecked;
    if (!report.Passed()) TurnReadOnly(DamagedReason(report.damage));
}

LibraryResult<std::int64_t> SoundLibrary::DataVersion() {
    return Guarded("look for changes to the library", [&]() -> LibraryResult<std::int64_t> {
        Statement s(m_db.get(), "PRAGMA data_version");
        s.Step();
        return s.Int(0);
    });
}

void SoundLibrary::TurnReadOnly(const std::string& reason) {
    if (!m_readOnlyReason.empty()) return;
    m_readOnlyReason = reason;
    m_damaged = true;
    sqlite3_exec(m_db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

namespace {

// What identifies the state of the file at `path` and of its -wal: a write
// by anyone changes it. Empty when the file cannot be looked at.
std::string StateKey(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return {};
    std::string key = std::to_string(file.st_dev) + " " + std::to_string(file.st_ino) + " " +
                      std::to_string(file.st_size) + " " + std::to_string(file.st_mtim.tv_sec) + "." +
                      std::to_string(file.st_mtim.tv_nsec);
    // An empty -wal holds nothing (opening the file makes one).
    struct stat wal {};
    if (stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
        key += " wal " + std::to_string(wal.st_size) + " " + std::to_string(wal.st_mtim.tv_sec) + "." +
               std::to_string(wal.st_mtim.tv_nsec);
    return key;
}

std::string ReadRecord(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Written beside and renamed: a record is whole or not there.
void WriteRecord(const std::string& path, const std::string& key) {
    std::error_code ec;
    fs::create_directories(FolderOf(path), ec);
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << key << '\n';
        if (!out) return;
    }
    fs::rename(part, path, ec);
    if (ec) fs::remove(part, ec);
}

}  // namespace

std::string SoundLibrary::CheckRecordPath() const {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(m_path, ec);
    const std::string name = ec ? m_path : canonical.string();
    // FNV-1a: the same name for the same path in every build.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return (fs::path(m_checkRecords) / (std::string(text) + ".checked")).string();
}

void SoundLibrary::RenewCheckRecord() {
    if (m_checkRecords.empty() || !m_passedHere || m_damaged) return;
    // Closed first: the last connection's checkpoint changes the file.
    m_db.reset();
    if (const std::string key = StateKey(m_path); !key.empty()) WriteRecord(CheckRecordPath(), key);
}

LibraryResult<void> SoundLibrary::Writable() {
    try {
        if (!IsReadOnly() && !m_checked && !m_checkRecords.empty()) {
            const std::string key = StateKey(m_path);
            if (!key.empty() && ReadRecord(CheckRecordPath()) == key) {
                // Passed in this very state; the full check before the day's
                // backup still runs.
                m_checked = true;
                m_indexTrusted = m_textIndex;
                m_passedHere = true;
            }
        }
        if (!IsReadOnly() && !m_checked) SetHealth(Health(m_db.get(), CheckFor(m_path), true));
        if (!IsReadOnly() && m_dayBackupHere) BackUpIfDue();
    } catch (const SqlFailure& f) {
        return FromSql(f, "check the library", m_path);
    }
    if (IsReadOnly())
        return Failure(LibraryFailure::ReadOnly,
                       "the library " + Quoted(m_path) + " is open read-only: " +
                           (m_readOnlyReason.empty() ? std::string("it was opened only to read") : m_readOnlyReason));
    return {};
}
