#include "SoundLibrary.h"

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

}  // namespace libdb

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
