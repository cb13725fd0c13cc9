#include "SoundLibrary.h"

#include <filesystem>
#include <thread>
#include <utility>
#include <variant>

#include "PatchCodec.h"
#include "PatchMessage.h"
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
        case SQLITE_READONLY:
            return Failure(LibraryFailure::ReadOnly,
                           prefix + "the library file " + Quoted(path) + " cannot be written (" + f.message + ")");
        case SQLITE_FULL:
            return Failure(LibraryFailure::Storage, prefix + "the disk is full");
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

std::int64_t Millis(LibraryTime t) {
    return t.time_since_epoch().count();
}
LibraryTime FromMillis(std::int64_t ms) {
    return LibraryTime(std::chrono::milliseconds(ms));
}

// The sighting columns in the order BindOrigin and ReadOrigin use.
constexpr const char* kOriginColumns = "origin, seed, draw, morph, date_text, path";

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
}

Origin ReadOrigin(const Statement& s, int first) {
    Origin o;
    o.kind = OriginKindFromName(s.Text(first)).value_or(OriginKind::Other);
    if (!s.IsNull(first + 1)) o.seed = s.Int(first + 1);
    if (!s.IsNull(first + 2)) o.draw = s.Int(first + 2);
    if (!s.IsNull(first + 3)) o.morph = MorphFromText(s.Text(first + 3));
    o.dateText = s.Text(first + 4);
    o.path = s.Text(first + 5);
    return o;
}

// A list row: the sound's own columns, how often it was seen, and its first
// sighting, whose origin is the sound's.
constexpr const char* kRowSelect =
    "SELECT s.id, s.last_seen, s.name, s.starred, s.note,"
    " (SELECT count(*) FROM sighting WHERE sound_id = s.id),"
    " g.origin, g.seed, g.draw, g.morph, g.date_text, g.path";
// CROSS JOIN keeps the sounds as the outer loop.
constexpr const char* kRowJoin =
    " CROSS JOIN sighting g ON g.id = (SELECT min(id) FROM sighting WHERE sound_id = s.id)";
constexpr int kRowColumnCount = 12;

SoundRow ReadRow(const Statement& s) {
    SoundRow row;
    row.id = s.Int(0);
    row.lastSeen = FromMillis(s.Int(1));
    row.name = s.Text(2);
    row.starred = s.Int(3) != 0;
    row.note = s.Text(4);
    row.timesSeen = s.Int(5);
    row.origin = ReadOrigin(s, 6);
    return row;
}

std::optional<LibrarySound> ReadSound(sqlite3* db, SoundId id) {
    Statement s(db, std::string(kRowSelect) + ", (SELECT bytes FROM message WHERE sound_id = s.id) FROM sound s" +
                        kRowJoin + " WHERE s.id = ?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return LibrarySound{ReadRow(s), s.Blob(kRowColumnCount)};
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
                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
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
std::string JournalMode(sqlite3* db) {
    Statement mode(db, "PRAGMA journal_mode = WAL");
    return mode.Step() ? mode.Text(0) : std::string();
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
        return FromSql(f, what, m_path);
    }
}

LibraryResult<void> SoundLibrary::Writable() const {
    if (!IsReadOnly()) return {};
    return Failure(LibraryFailure::ReadOnly, "the library is open read-only: " + m_readOnlyReason);
}

LibraryResult<std::unique_ptr<SoundLibrary>> SoundLibrary::Open(const std::string& path) {
    const std::string cannot = "cannot open the library " + Quoted(path) + ": ";
    if (path.empty()) return Failure(LibraryFailure::CannotOpen, "no library file was given");

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    const bool creating = status.type() == fs::file_type::not_found;
    if (creating) {
        const fs::path folder = fs::path(path).parent_path();
        ec.clear();
        if (!folder.empty()) fs::create_directories(folder, ec);
        if (ec) return Failure(LibraryFailure::CannotOpen, cannot + "its folder cannot be made (" + ec.message() + ")");
    } else if (status.type() == fs::file_type::directory) {
        return Failure(LibraryFailure::Foreign, cannot + "it is a folder");
    } else if (status.type() != fs::file_type::regular) {
        return Failure(LibraryFailure::Foreign, cannot + "it is not a regular file");
    }

    const auto open = [&path](int flags, std::unique_ptr<sqlite3, DbCloser>& db) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) ThrowSql(raw, rc);
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_handler(raw, WaitForLock, nullptr);
    };

    std::unique_ptr<sqlite3, DbCloser> db;
    try {
        open(SQLITE_OPEN_READWRITE | (creating ? SQLITE_OPEN_CREATE : 0), db);
        std::int64_t appId = 0, version = 0, objects = 0;
        try {
            Statement id(db.get(), "PRAGMA application_id");
            if (id.Step()) appId = id.Int(0);
            Statement v(db.get(), "PRAGMA user_version");
            if (v.Step()) version = v.Int(0);
            Statement n(db.get(), "SELECT count(*) FROM sqlite_schema");
            if (n.Step()) objects = n.Int(0);
        } catch (const SqlFailure& f) {
            if ((f.code & 0xFF) == SQLITE_NOTADB)
                return Failure(LibraryFailure::Foreign,
                               cannot + "it is not a Pelorin library (" + f.message + "); it was left as it is");
            throw;
        }
        const bool empty = appId == 0 && version == 0 && objects == 0;
        if (!empty && appId != kLibraryApplicationId)
            return Failure(LibraryFailure::Foreign,
                           cannot + "it is a database of another program, not a Pelorin library; it was left as it is");

        std::string readOnly;
        if (version > kLibraryVersion) {
            readOnly = "it was written by a newer Pelorin (library version " + std::to_string(version) +
                       "; this Pelorin knows up to " + std::to_string(kLibraryVersion) + "), so this one only reads it";
            open(SQLITE_OPEN_READONLY, db);
        } else if (sqlite3_db_readonly(db.get(), "main") == 1) {
            if (version < kLibraryVersion)
                return Failure(LibraryFailure::ReadOnly,
                               cannot +
                                   "it was written by an older Pelorin and needs an update, but the file is "
                                   "write-protected");
            readOnly = "the file is write-protected";
        } else {
            if (JournalMode(db.get()) != "wal")
                return Failure(LibraryFailure::CannotOpen, cannot + "its journal cannot be switched to WAL");
            if (version < kLibraryVersion) {
                WriteTransaction tx(db.get());
                // Another program may have brought it up to date meanwhile.
                Statement v(db.get(), "PRAGMA user_version");
                v.Step();
                const std::int64_t now = v.Int(0);
                if (now < kLibraryVersion) MigrateSchema(db.get(), static_cast<int>(now));
                tx.Commit();
            }
            // A committed sound survives a crash of the machine, not only of the program.
            Exec(db.get(), "PRAGMA synchronous = FULL");
        }
        Exec(db.get(), "PRAGMA foreign_keys = ON");
        return std::unique_ptr<SoundLibrary>(new SoundLibrary(path, db.release(), readOnly));
    } catch (const SqlFailure& f) {
        return FromSql(f, "open the library", path);
    }
}

LibraryResult<Stored> SoundLibrary::Store(const Bytes& message, const Origin& origin, LibraryTime time) {
    LibraryResult<std::vector<Stored>> stored = StoreAll({NewSound{message, origin, time}});
    if (!stored) return stored.error();
    return stored->front();
}

LibraryResult<std::vector<Stored>> SoundLibrary::StoreAll(const std::vector<NewSound>& sounds) {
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
        tx.Commit();
        return stored;
    });
}

LibraryResult<LibrarySound> SoundLibrary::Get(SoundId id) {
    return Guarded("read the sound", [&]() -> LibraryResult<LibrarySound> {
        std::optional<LibrarySound> sound = ReadSound(m_db.get(), id);
        if (!sound) return NoSound(id);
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

// A WHERE clause and the values of its parameters, in order.
struct Filter {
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

Filter FilterOf(const ListQuery& query) {
    Filter f{" WHERE 1", {}};
    if (!query.search.empty()) {
        f.sql += " AND (s.name LIKE ? ESCAPE '\\' OR s.note LIKE ? ESCAPE '\\')";
        f.values.emplace_back(LikePattern(query.search));
        f.values.emplace_back(LikePattern(query.search));
    }
    if (query.starredOnly) f.sql += " AND s.starred = 1";
    if (query.origin) {
        f.sql += " AND s.origin = ?";
        f.values.emplace_back(std::string(OriginKindName(*query.origin)));
    }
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

LibraryResult<std::vector<SoundRow>> SoundLibrary::List(const ListQuery& query, const SoundRow* after,
                                                        std::size_t limit) {
    return Guarded("list the library", [&]() -> LibraryResult<std::vector<SoundRow>> {
        Filter f = FilterOf(query);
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
        Statement s(m_db.get(), std::string(kRowSelect) + " FROM (SELECT s.id FROM sound s" + f.sql + order +
                                    " LIMIT ?) p CROSS JOIN sound s ON s.id = p.id" + kRowJoin + order);
        f.BindTo(s);
        std::vector<SoundRow> rows;
        while (s.Step()) rows.push_back(ReadRow(s));
        return rows;
    });
}

LibraryResult<std::int64_t> SoundLibrary::Count(const ListQuery& query) {
    return Guarded("count the library's sounds", [&]() -> LibraryResult<std::int64_t> {
        const Filter f = FilterOf(query);
        Statement s(m_db.get(), "SELECT count(*) FROM sound s" + f.sql);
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
            RemovedSound r{std::move(*sound), {}};
            Statement sightings(m_db.get(), std::string("SELECT id, time, ") + kOriginColumns +
                                                " FROM sighting WHERE sound_id = ?1 ORDER BY id");
            sightings.Bind(1, id);
            while (sightings.Step())
                r.sightings.push_back({sightings.Int(0), {FromMillis(sightings.Int(1)), ReadOrigin(sightings, 2)}});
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
                // Nothing of either is lost: a star from either, both notes.
                Statement s(m_db.get(),
                            "UPDATE sound SET starred = max(starred, ?2), note = CASE"
                            " WHEN note = '' THEN ?3 WHEN ?3 = '' OR note = ?3 THEN note ELSE note || ' / ' || ?3 END"
                            " WHERE id = ?1");
                s.Bind(1, target).Bind(2, std::int64_t{row.starred ? 1 : 0}).Bind(3, row.note).Run();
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
                                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
            for (const RemovedSound::Kept& k : r.sightings) {
                sighting.Bind(1, k.id).Bind(2, target).Bind(3, Millis(k.sighting.time));
                BindOrigin(sighting, 4, k.sighting.origin);
                sighting.Run();
                sighting.Reset();
            }
            RefreshFromSightings(m_db.get(), target);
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
                    "SELECT sighting.sound_id, message.bytes FROM sighting INDEXED BY sighting_shown "
                    "JOIN message ON message.sound_id = sighting.sound_id "
                    "WHERE sighting.origin <> 'imported' ORDER BY sighting.id DESC LIMIT ?1");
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
    const LibraryResult<void> read = Guarded("read the sounds to export", [&]() -> LibraryResult<void> {
        Statement s(m_db.get(), "SELECT bytes FROM message WHERE sound_id = ?1");
        for (const SoundId id : ids) {
            s.Bind(1, id);
            if (!s.Step()) return NoSound(id);
            messages.push_back(s.Blob(0));
            s.Reset();
        }
        return {};
    });
    if (!read) return read.error();

    // An export over the library itself would destroy what it exports.
    for (ProtectedFile& own : LibraryFiles(m_path)) options.protectedFiles.push_back(std::move(own));
    const WriteResult written = WriteSyxFile(path, messages, options);
    if (!written) return Failure(LibraryFailure::File, written.Message());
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
