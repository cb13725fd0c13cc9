#include "SoundLibrary.h"

#include "LibraryDb.h"

// "Save a repaired copy": everything a damaged library still holds, in a
// new file.

using namespace libdb;

LibraryResult<std::int64_t> SoundLibrary::SaveRepairedCopy(const std::string& target) {
    const std::string cannot = "cannot save a repaired copy to " + Quoted(target) + ": ";
    if (Exists(target)) return Failure(LibraryFailure::File, cannot + "a file of that name is there already");
    const std::string part = target + ".part";
    std::error_code ec;
    fs::remove(part, ec);
    // VACUUM INTO writes every row anew and builds SQLite's indexes from
    // them, but copies the search index's pages as they are: that one is
    // rebuilt from the sounds. The copy must then pass both checks.
    bool whole = false;
    try {
        sqlite3_exec(m_db.get(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        Statement vacuum(m_db.get(), "VACUUM INTO ?1");
        vacuum.Bind(1, part).Run();
        Connection copy = Connect(part, SQLITE_OPEN_READWRITE);
        if (HasTextIndex(copy.get())) Exec(copy.get(), "INSERT INTO sound_text (sound_text) VALUES ('rebuild')");
        whole = Health(copy.get(), "integrity_check", true).Passed();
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
        // Never "saved" unless it is whole, the search index included.
        const HealthReport health = Health(copy.get(), "integrity_check", true);
        if (!health.Passed()) {
            copy.reset();
            fs::remove(part, ec);
            return Failure(LibraryFailure::Damaged, cannot + "the copy did not pass the checks (" + health.damage + ")");
        }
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
