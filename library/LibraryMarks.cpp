/*
 * Both setters follow one path: make sure the library may be written, update the one row in a
 * transaction, and commit only if the id was found.
 */
#include "SoundLibrary.h"

#include "LibraryDb.h"

// Stars and notes: what the musician says about a sound.

using namespace libdb;

LibraryResult<void> SoundLibrary::SetStarred(SoundId id, bool starred) {
    if (auto w = Writable(); !w) return w;
    return Guarded("star the sound", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        Statement s(m_db.get(), "UPDATE sound SET starred = ?2 WHERE id = ?1");
        s.Bind(1, id).Bind(2, std::int64_t{starred ? 1 : 0}).Run();
        // SQLite counts matched rows, not altered ones, so starring a starred sound is still a
        // success and 0 means the id is unknown.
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
