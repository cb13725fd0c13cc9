#include "SoundLibrary.h"

#include <unistd.h>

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
    if (IsReadOnly()) return;
    m_readOnlyReason = reason;
    m_damaged = true;
    sqlite3_exec(m_db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

LibraryResult<void> SoundLibrary::Writable() {
    try {
        if (!IsReadOnly() && !m_checked) SetHealth(Health(m_db.get(), CheckFor(m_path), true));
        if (!IsReadOnly() && m_dayBackupHere) BackUpIfDue();
    } catch (const SqlFailure& f) {
        return FromSql(f, "check the library", m_path);
    }
    if (IsReadOnly())
        return Failure(LibraryFailure::ReadOnly,
                       "the library " + Quoted(m_path) + " is open read-only: " + m_readOnlyReason);
    return {};
}
