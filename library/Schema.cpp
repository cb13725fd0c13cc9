#include "Schema.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "Sqlite.h"

namespace {

// Step i brings a library from version i to version i + 1. A later version
// appends a step; a step that has shipped is never changed, since libraries
// out there were made by it.
constexpr const char* kSteps[] = {
    // 1: the sounds, their bytes, and every time each was seen.
    R"sql(
    CREATE TABLE sound (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        name TEXT NOT NULL COLLATE NOCASE,
        starred INTEGER NOT NULL DEFAULT 0 CHECK (starred IN (0, 1)),
        note TEXT NOT NULL DEFAULT '' COLLATE NOCASE
    );
    CREATE TABLE message (
        sound_id INTEGER PRIMARY KEY REFERENCES sound (id),
        bytes BLOB NOT NULL UNIQUE
    );
    CREATE TABLE sighting (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        sound_id INTEGER NOT NULL REFERENCES sound (id),
        time INTEGER NOT NULL,
        origin TEXT NOT NULL,
        seed INTEGER,
        draw INTEGER,
        morph TEXT,
        date_text TEXT,
        path TEXT
    );
    CREATE INDEX sighting_by_sound ON sighting (sound_id, id);
    )sql",
    // 2: the Library window sorts and filters 100,000 sounds as you type.
    // Each sound carries when it was last seen and where it first came from,
    // so that listing needs no look at its sightings. Each sort order has an
    // index in the list's order (the column, the time, the id) that also
    // holds the name and the note: a search walks it and stops once a page is
    // full, and reads no table row for the rows that do not match.
    R"sql(
    ALTER TABLE sound ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE sound ADD COLUMN origin TEXT NOT NULL DEFAULT '';
    UPDATE sound SET
        last_seen = (SELECT max(time) FROM sighting WHERE sighting.sound_id = sound.id),
        origin = (SELECT origin FROM sighting WHERE sighting.sound_id = sound.id ORDER BY id LIMIT 1);
    CREATE INDEX sound_by_time ON sound (last_seen, id, name, note);
    CREATE INDEX sound_by_name ON sound (name, last_seen, id, note);
    CREATE INDEX sound_by_note ON sound (note, last_seen, id, name);
    CREATE INDEX sound_by_origin ON sound (origin, last_seen, id, name, note);
    CREATE INDEX sound_by_star ON sound (starred, last_seen, id, name, note);
    )sql",
    // 3: the window's history steps back through what it showed, newest
    // first, past any number of imported sounds.
    R"sql(
    CREATE INDEX sighting_shown ON sighting (id) WHERE origin <> 'imported';
    )sql",
    // 4: a sound bred in an Evolve run keeps what breeds it again: its
    // generation, its parents' ids ("12,7"), the Vary amount and the locked
    // rows ("11-15,77"), beside the seed, draw, morph and date it shares
    // with a random sound.
    R"sql(
    ALTER TABLE sighting ADD COLUMN generation INTEGER;
    ALTER TABLE sighting ADD COLUMN parents TEXT;
    ALTER TABLE sighting ADD COLUMN amount INTEGER;
    ALTER TABLE sighting ADD COLUMN locks TEXT;
    )sql",
    // 5: the window's history steps back through what the window showed,
    // not through what the command-line tool made. Sightings of earlier
    // libraries cannot tell which it was: all but imports count as shown.
    R"sql(
    CREATE TABLE shown (sighting_id INTEGER PRIMARY KEY REFERENCES sighting (id));
    INSERT INTO shown SELECT id FROM sighting WHERE origin <> 'imported';
    )sql",
    // 6: a search for text only a few of a million sounds hold: the names
    // and notes in a trigram index, kept in step with the sounds by
    // triggers, so such a search reads the few and not every sound.
    R"sql(
    CREATE VIRTUAL TABLE sound_text USING fts5(name, note, content='sound', content_rowid='id', tokenize='trigram');
    INSERT INTO sound_text (sound_text) VALUES ('rebuild');
    CREATE TRIGGER sound_text_insert AFTER INSERT ON sound BEGIN
        INSERT INTO sound_text (rowid, name, note) VALUES (new.id, new.name, new.note);
    END;
    CREATE TRIGGER sound_text_delete AFTER DELETE ON sound BEGIN
        INSERT INTO sound_text (sound_text, rowid, name, note) VALUES ('delete', old.id, old.name, old.note);
    END;
    CREATE TRIGGER sound_text_update AFTER UPDATE OF name, note ON sound BEGIN
        INSERT INTO sound_text (sound_text, rowid, name, note) VALUES ('delete', old.id, old.name, old.note);
        INSERT INTO sound_text (rowid, name, note) VALUES (new.id, new.name, new.note);
    END;
    )sql",
    // 7: what a musician finds and arranges sounds by. Tags, any number a
    // sound, the same in any case; the one category the user gave a sound
    // (a suggested one is computed, never kept); named lists of sounds in an
    // order of their own. The features read from each sound's values are
    // kept beside it for the filter only: the trigger writes them with the
    // sound's bytes, in the same statement, from the same function that
    // reads them everywhere else (pelorin_features), and a sound's bytes
    // never change, so they cannot be stale; RefreshFeatures rewrites them
    // all when the rules change.
    R"sql(
    CREATE TABLE tag (
        sound_id INTEGER NOT NULL REFERENCES sound (id) ON DELETE CASCADE,
        name TEXT NOT NULL COLLATE NOCASE,
        PRIMARY KEY (sound_id, name)
    ) WITHOUT ROWID;
    CREATE INDEX tag_by_name ON tag (name, sound_id);
    CREATE TABLE category (
        sound_id INTEGER PRIMARY KEY REFERENCES sound (id) ON DELETE CASCADE,
        name TEXT NOT NULL COLLATE NOCASE
    );
    CREATE INDEX category_by_name ON category (name, sound_id);
    CREATE TABLE feature (
        sound_id INTEGER NOT NULL REFERENCES sound (id) ON DELETE CASCADE,
        name TEXT NOT NULL COLLATE NOCASE,
        PRIMARY KEY (sound_id, name)
    ) WITHOUT ROWID;
    CREATE INDEX feature_by_name ON feature (name, sound_id);
    CREATE TABLE feature_rules (version INTEGER NOT NULL);
    INSERT INTO feature_rules VALUES (0);
    CREATE TRIGGER feature_insert AFTER INSERT ON message BEGIN
        INSERT INTO feature (sound_id, name) SELECT new.sound_id, value FROM json_each(pelorin_features(new.bytes));
    END;
    CREATE TRIGGER feature_delete AFTER DELETE ON message BEGIN
        DELETE FROM feature WHERE sound_id = old.sound_id;
    END;
    CREATE TABLE sound_list (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL UNIQUE COLLATE NOCASE
    );
    CREATE TABLE list_entry (
        list_id INTEGER NOT NULL REFERENCES sound_list (id) ON DELETE CASCADE,
        position INTEGER NOT NULL,
        sound_id INTEGER NOT NULL REFERENCES sound (id) ON DELETE CASCADE,
        PRIMARY KEY (list_id, position),
        UNIQUE (list_id, sound_id)
    ) WITHOUT ROWID;
    CREATE INDEX list_entry_by_sound ON list_entry (sound_id);
    )sql",
};

static_assert(std::size(kSteps) == kLibraryVersion, "one step for each version");

}  // namespace

void MigrateSchema(sqlite3* db, std::int64_t from) {
    // The steps are indexed by the version: only a version they lead from.
    if (from < 0 || from > kLibraryVersion)
        throw SqlFailure{SQLITE_MISUSE, "no update leads from library version " + std::to_string(from)};
    for (std::int64_t version = from; version < kLibraryVersion; ++version) Exec(db, kSteps[static_cast<std::size_t>(version)]);
    Exec(db, ("PRAGMA user_version = " + std::to_string(kLibraryVersion)).c_str());
    Exec(db, ("PRAGMA application_id = " + std::to_string(kLibraryApplicationId)).c_str());
}
