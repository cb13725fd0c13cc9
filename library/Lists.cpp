/*
 * Keeps the library's named lists of sounds, each an ordered run of sound ids in list_entry under
 * a row of sound_list. The public methods find a list by its trimmed name through ListIdOf, where
 * id 0 stands for no such list. Adding, moving and removing read the whole list into a vector,
 * change it in memory and write it back with WriteList. Every change happens inside a
 * WriteTransaction with Commit as its last step, so an error return on the way leaves before
 * anything is committed.
 */
#include <algorithm>

#include "Labels.h"
#include "LibraryDb.h"

namespace {

// Cuts blanks at both ends only: for "  Pads \n" the first kept index is 2 and the last 5, so 4
// characters remain. Text of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

LibraryError NoList(const std::string& name) {
    return LibraryError{LibraryFailure::NotFound, "there is no list \"" + name + "\" in the library"};
}

bool SoundExists(sqlite3* db, SoundId id) {
    Statement s(db, "SELECT 1 FROM sound WHERE id = ?1");
    s.Bind(1, id);
    return s.Step();
}

}  // namespace

// Returns 0 for an unknown name unless `make` is set; then the list is inserted and its new id
// returned. The id is read straight after the insert, because another insert on the same
// connection would replace it.
std::int64_t ListIdOf(sqlite3* db, const std::string& name, bool make) {
    Statement find(db, "SELECT id FROM sound_list WHERE name = ?1");
    find.Bind(1, name);
    if (find.Step()) return find.Int(0);
    if (!make) return 0;
    Statement add(db, "INSERT INTO sound_list (name) VALUES (?1)");
    add.Bind(1, name).Run();
    return sqlite3_last_insert_rowid(db);
}

std::vector<SoundId> ReadList(sqlite3* db, std::int64_t list) {
    Statement s(db, "SELECT sound_id FROM list_entry WHERE list_id = ?1 ORDER BY position");
    s.Bind(1, list);
    std::vector<SoundId> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
}

// Lists are as long as a musician arranges by hand: rewriting one whole
// keeps its positions 1..N without gaps, whatever moved.
void WriteList(sqlite3* db, std::int64_t list, const std::vector<SoundId>& ids) {
    // The old rows go first, since the new ones use the same positions again. Between this and the
    // last insert the list is incomplete, so callers hold a WriteTransaction.
    Statement clear(db, "DELETE FROM list_entry WHERE list_id = ?1");
    clear.Bind(1, list).Run();
    Statement add(db, "INSERT INTO list_entry (list_id, position, sound_id) VALUES (?1, ?2, ?3)");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        add.Bind(1, list).Bind(2, static_cast<std::int64_t>(i + 1)).Bind(3, ids[i]).Run();
        // SQLite takes new bindings only on a statement that has been reset, so this must come
        // before the next round.
        add.Reset();
    }
}

LibraryResult<std::vector<SoundListInfo>> SoundLibrary::Lists() {
    return Guarded("read the lists", [&]() -> LibraryResult<std::vector<SoundListInfo>> {
        // The count is a subquery and not a join, so that a list without entries is still
        // returned, with 0.
        Statement s(m_db.get(),
                    "SELECT l.name, (SELECT count(*) FROM list_entry e WHERE e.list_id = l.id)"
                    " FROM sound_list l ORDER BY l.name");
        std::vector<SoundListInfo> lists;
        while (s.Step()) lists.push_back({s.Text(0), s.Int(1)});
        return lists;
    });
}

LibraryResult<void> SoundLibrary::AddToList(const std::string& list, const std::vector<SoundId>& ids) {
    const std::string name = Trimmed(list);
    if (name.empty()) return LibraryError{LibraryFailure::BadLabel, "a list needs a name"};
    if (auto w = Writable(); !w) return w.error();
    return Guarded("add to the list", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        // Makes the list when the name is new; with no ids given, that leaves an empty list.
        const std::int64_t id = ListIdOf(m_db.get(), name, true);
        std::vector<SoundId> sounds = ReadList(m_db.get(), id);
        for (const SoundId sound : ids) {
            if (!SoundExists(m_db.get(), sound))
                return LibraryError{LibraryFailure::NotFound,
                                    "there is no sound " + std::to_string(sound) + " in the library"};
            // A sound already in the list keeps its place, and repeats in `ids` count once: adding
            // 6, 9, 9 to 5, 6 gives 5, 6, 9.
            if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) sounds.push_back(sound);
        }
        WriteList(m_db.get(), id, sounds);
        tx.Commit();
        return {};
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::ListSounds(const std::string& list) {
    return Guarded("read the list", [&]() -> LibraryResult<std::vector<SoundId>> {
        const std::int64_t id = ListIdOf(m_db.get(), Trimmed(list), false);
        // An unknown name is an error, while a list that exists but holds nothing gives an empty
        // vector.
        if (id == 0) return NoList(Trimmed(list));
        return ReadList(m_db.get(), id);
    });
}

LibraryResult<void> SoundLibrary::MoveInList(const std::string& list, SoundId sound, std::int64_t position) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("reorder the list", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        const std::int64_t id = ListIdOf(m_db.get(), Trimmed(list), false);
        if (id == 0) return NoList(Trimmed(list));
        std::vector<SoundId> sounds = ReadList(m_db.get(), id);
        const auto at = std::find(sounds.begin(), sounds.end(), sound);
        if (at == sounds.end())
            return LibraryError{LibraryFailure::NotFound,
                                "sound " + std::to_string(sound) + " is not in the list \"" + Trimmed(list) + "\""};
        sounds.erase(at);
        // `position` counts from 1 and is the sound's place after the move, as it was taken out
        // first. In 7, 8, 9, 10, moving 7 to 3 leaves 8, 9, 10 and inserts at index 2: 8, 9, 7,
        // 10. Positions below 1 go to the front, those past the end to the back.
        const auto to = std::clamp<std::int64_t>(position - 1, 0, static_cast<std::int64_t>(sounds.size()));
        sounds.insert(sounds.begin() + static_cast<std::ptrdiff_t>(to), sound);
        WriteList(m_db.get(), id, sounds);
        tx.Commit();
        return {};
    });
}

LibraryResult<void> SoundLibrary::RemoveFromList(const std::string& list, const std::vector<SoundId>& ids) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("take sounds out of the list", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        const std::int64_t id = ListIdOf(m_db.get(), Trimmed(list), false);
        if (id == 0) return NoList(Trimmed(list));
        std::vector<SoundId> sounds = ReadList(m_db.get(), id);
        // One id that is not in the list fails the whole call, and so does an id given twice,
        // since its first round has already erased it. Taking out the last sound leaves the list
        // itself in place, empty.
        for (const SoundId sound : ids) {
            const auto at = std::find(sounds.begin(), sounds.end(), sound);
            if (at == sounds.end())
                return LibraryError{LibraryFailure::NotFound,
                                    "sound " + std::to_string(sound) + " is not in the list \"" + Trimmed(list) + "\""};
            sounds.erase(at);
        }
        WriteList(m_db.get(), id, sounds);
        tx.Commit();
        return {};
    });
}

LibraryResult<void> SoundLibrary::DeleteList(const std::string& list) {
    if (auto w = Writable(); !w) return w.error();
    return Guarded("delete the list", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        const std::int64_t id = ListIdOf(m_db.get(), Trimmed(list), false);
        if (id == 0) return NoList(Trimmed(list));
        // Entries go before the list's own row, so that no entry refers to a list already gone.
        // The sounds themselves are not touched.
        for (const char* sql : {"DELETE FROM list_entry WHERE list_id = ?1", "DELETE FROM sound_list WHERE id = ?1"}) {
            Statement s(m_db.get(), sql);
            s.Bind(1, id).Run();
        }
        tx.Commit();
        return {};
    });
}
