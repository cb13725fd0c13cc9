/*
 * Keeps and looks up the words that describe library sounds: tags and categories, which are stored
 * as given, and features, which are worked out from a sound's message. The feature table holds
 * computed results and is rebuilt through an SQL function, so RegisterSoundFunctions has to run on
 * a connection before RefreshFeatures does. Labels can also filter a list query, be copied off a
 * sound and put back, or be merged from another library, where sounds are matched by their bytes.
 * The SoundLibrary methods that write check the labels first, then make their changes in one
 * transaction.
 */
#include "Labels.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "LibraryDb.h"
#include "PatchCodec.h"
#include "SoundFeatures.h"

namespace {

// The length is checked before anything is read at kDataOffset, so a short, long or null blob
// gives nothing instead of a read past its end. The decoded body is needed only for the call and
// is dropped.
std::optional<nl3::Values> ValuesOf(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size != nl3::kMessageLength) return std::nullopt;
    nl3::Body body{};
    nl3::Values values{};
    if (nl3::DecodeBody(bytes + nl3::kDataOffset, body, values) != nl3::DecodeStatus::Ok) return std::nullopt;
    return values;
}

std::optional<nl3::Values> ValuesOf(const Bytes& message) {
    return ValuesOf(message.data(), message.size());
}

// The SQL side of the features: takes a message blob and returns a JSON array of names as text,
// "[]" for a sound without features. A message that does not decode gives NULL, which json_each
// turns into no rows, so one such message does not stop RefreshFeatures.
void FeaturesFunction(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(args[0]));
    const std::optional<nl3::Values> values = ValuesOf(bytes, static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
    if (!values) {
        sqlite3_result_null(context);
        return;
    }
    // Feature names are lower-case words and dashes: nothing to escape.
    std::string json = "[";
    // The size is 1 while only the bracket is there, so the first name gets no comma before it.
    for (const std::string& name : nl3::FeatureNames(nl3::ReadFeatures(*values)))
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\"";
    json += "]";
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because `json` is gone when
    // this function returns.
    sqlite3_result_text(context, json.c_str(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

// Cuts blanks, tabs and line ends from both sides and keeps those inside. Text of nothing else
// gives an empty string; it has to be caught first, since substr from npos would throw.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

LibraryError BadLabel(std::string message) {
    return LibraryError{LibraryFailure::BadLabel, std::move(message)};
}

bool SoundExists(sqlite3* db, SoundId id) {
    Statement s(db, "SELECT 1 FROM sound WHERE id = ?1");
    s.Bind(1, id);
    return s.Step();
}

LibraryError NoSuchSound(SoundId id) {
    return LibraryError{LibraryFailure::NotFound, "there is no sound " + std::to_string(id) + " in the library"};
}

// The spelling a tag already has in the library, else `tag` itself.
std::string KeptSpelling(sqlite3* db, const std::string& tag) {
    // What counts as the same tag is decided by the name column's collation, so the stored text
    // can differ from the one asked for only as far as that allows.
    Statement s(db, "SELECT name FROM tag WHERE name = ?1 LIMIT 1");
    s.Bind(1, tag);
    return s.Step() ? s.Text(0) : tag;
}

// Stores the tag in the spelling the library already uses. OR IGNORE passes over a row that would
// break a uniqueness rule instead of failing the statement.
void AddTag(sqlite3* db, SoundId id, const std::string& tag) {
    Statement s(db, "INSERT OR IGNORE INTO tag (sound_id, name) VALUES (?1, ?2)");
    s.Bind(1, id).Bind(2, KeptSpelling(db, tag)).Run();
}

// An empty name means no category and deletes the row. Callers trim beforehand, because a name of
// blanks would be stored here as it is.
void PutCategory(sqlite3* db, SoundId id, const std::string& category) {
    if (category.empty()) {
        Statement s(db, "DELETE FROM category WHERE sound_id = ?1");
        s.Bind(1, id).Run();
        return;
    }
    Statement s(db, "INSERT OR REPLACE INTO category (sound_id, name) VALUES (?1, ?2)");
    s.Bind(1, id).Bind(2, category).Run();
}

bool HasTable(sqlite3* db, const char* name) {
    Statement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    s.Bind(1, std::string_view(name));
    return s.Step();
}

}  // namespace

// The function belongs to this one connection, so each connection that runs the feature SQL needs
// its own call. SQLITE_DETERMINISTIC promises the same result for the same bytes: FeaturesFunction
// must not come to depend on anything but its argument.
void RegisterSoundFunctions(sqlite3* db) {
    const int rc =
        sqlite3_create_function_v2(db, "pelorin_features", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, FeaturesFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSql(db, rc);
}

// Brings the feature table in line with the current rules. Equal versions return before a write
// transaction is opened; any other version, older or newer, rebuilds the rows of all sounds.
void RefreshFeatures(sqlite3* db) {
    {
        Statement v(db, "SELECT version FROM feature_rules");
        if (v.Step() && v.Int(0) == nl3::kFeatureRulesVersion) return;
    }
    WriteTransaction tx(db);
    Exec(db,
         "DELETE FROM feature;"
         " INSERT INTO feature (sound_id, name)"
         "  SELECT m.sound_id, j.value FROM message m, json_each(pelorin_features(m.bytes)) j;");
    // The version is set in the same transaction as the rebuild, so it cannot be recorded without
    // the features it stands for.
    Statement set(db, "UPDATE feature_rules SET version = ?1");
    set.Bind(1, std::int64_t{nl3::kFeatureRulesVersion}).Run();
    tx.Commit();
}

namespace {

// Up to this many sounds with a tag or category are read first and sorted;
// a page of a label more sounds have fills sooner by walking the list's order.
// At a million sounds the two cost the same about here (15 ms each: reading
// and sorting 3,000 sounds, or walking 330 rows for each of a page's 100).
constexpr std::int64_t kFewLabelSounds = 3000;

// The LIMIT inside each count stops it at 3000 rows, so a tag on a million sounds costs no more to
// test than one on 3000. Tag and category counts are added: 2000 and 900 are few, 2000 and 1000
// are not. A name that no sound has is few as well.
bool FewSoundsHave(sqlite3* db, const std::string& name) {
    Statement s(db,
                "SELECT (SELECT count(*) FROM (SELECT 1 FROM tag WHERE name = ?1 LIMIT ?2))"
                " + (SELECT count(*) FROM (SELECT 1 FROM category WHERE name = ?1 LIMIT ?2))");
    s.Bind(1, name).Bind(2, kFewLabelSounds);
    return s.Step() && s.Int(0) < kFewLabelSounds;
}

}  // namespace

// A feature's name is neither a tag nor a category (both refuse it), so a
// label is one or the other. Features are held by many sounds (a random
// sound has several), and so may a tag be: the list walks its sort order's
// index and looks each sound's labels up until a page is full. A tag or
// category that few sounds have would make that walk long: its sounds are
// read first and only those sorted.
std::string LabelCondition(sqlite3* db, const ListQuery& query, std::vector<std::string>& values) {
    // Each label adds one AND, so a sound must carry all of them. The text refers to the sound
    // table as `s`, which the caller's query has to provide. Names are passed through `values` and
    // not written into the SQL; they must be pushed in the order of the question marks, one for a
    // feature and two for a tag or category.
    std::string sql;
    for (const std::string& label : query.labels) {
        const std::string name = Trimmed(label);
        if (nl3::FeatureByName(name)) {
            sql += " AND EXISTS (SELECT 1 FROM feature WHERE sound_id = s.id AND name = ?)";
            values.push_back(name);
        } else if (FewSoundsHave(db, name)) {
            sql +=
                " AND s.id IN (SELECT sound_id FROM tag WHERE name = ? UNION ALL SELECT sound_id FROM category WHERE "
                "name = ?)";
            values.push_back(name);
            values.push_back(name);
        } else {
            sql +=
                " AND (EXISTS (SELECT 1 FROM tag WHERE name = ? AND sound_id = s.id)"
                " OR EXISTS (SELECT 1 FROM category WHERE sound_id = s.id AND name = ?))";
            values.push_back(name);
            values.push_back(name);
        }
    }
    return sql;
}

// Copies out what RestoreKeptLabels needs to put the labels back, with the sound's position in
// each list. Features are left out, since they follow from the bytes. The category stays empty
// when the sound has none.
KeptLabels ReadKeptLabels(sqlite3* db, SoundId id) {
    KeptLabels kept;
    Statement tags(db, "SELECT name FROM tag WHERE sound_id = ?1 ORDER BY name");
    tags.Bind(1, id);
    while (tags.Step()) kept.tags.push_back(tags.Text(0));
    Statement category(db, "SELECT name FROM category WHERE sound_id = ?1");
    category.Bind(1, id);
    if (category.Step()) kept.category = category.Text(0);
    Statement lists(db,
                    "SELECT l.name, e.position FROM list_entry e JOIN sound_list l ON l.id = e.list_id"
                    " WHERE e.sound_id = ?1 ORDER BY l.name");
    lists.Bind(1, id);
    while (lists.Step()) kept.lists.push_back({lists.Text(0), lists.Int(1)});
    return kept;
}

void RestoreKeptLabels(sqlite3* db, SoundId id, const KeptLabels& labels) {
    for (const std::string& tag : labels.tags) AddTag(db, id, tag);
    if (!labels.category.empty()) {
        // The sound that took the bytes meanwhile keeps a category it got.
        Statement s(db, "INSERT OR IGNORE INTO category (sound_id, name) VALUES (?1, ?2)");
        s.Bind(1, id).Bind(2, labels.category).Run();
    }
    for (const KeptLabels::Entry& entry : labels.lists) {
        const std::int64_t list = ListIdOf(db, entry.list, true);
        std::vector<SoundId> ids = ReadList(db, list);
        // A sound already in the list keeps its present place.
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        // Positions count from 1 and the vector from 0. Position 3 in a list of four goes to index
        // 2, between the second and third sounds; position 9 is clamped to 4, the end, because the
        // list may have become shorter since.
        const auto at = static_cast<std::size_t>(
            std::clamp<std::int64_t>(entry.position - 1, 0, static_cast<std::int64_t>(ids.size())));
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
        WriteList(db, list, ids);
    }
}

// Adds another library's labels to this one without replacing what is here. Ids differ between
// libraries, so a sound is found by its exact message bytes, and labels of sounds not present here
// are dropped. The other library's sounds therefore have to be stored before this is called. A
// library lacking one of the tables adds nothing.
void MergeLabels(sqlite3* other, sqlite3* db) {
    if (!HasTable(other, "tag") || !HasTable(other, "category") || !HasTable(other, "sound_list")) return;
    Statement find(db, "SELECT sound_id FROM message WHERE bytes = ?1");
    std::map<SoundId, std::optional<SoundId>> here;  // the other's id -> this library's
    Statement bytes(other, "SELECT bytes FROM message WHERE sound_id = ?1");
    // Looks an id up once and remembers the answer, a miss included, since the same sound can come
    // up for several tags, its category and several lists.
    const auto target = [&](SoundId otherId) -> std::optional<SoundId> {
        if (const auto known = here.find(otherId); known != here.end()) return known->second;
        std::optional<SoundId> found;
        bytes.Bind(1, otherId);
        if (bytes.Step()) {
            find.BindBlob(1, bytes.Blob(0));
            if (find.Step()) found = find.Int(0);
            find.Reset();
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so both
        // lookups are reset for the next id.
        bytes.Reset();
        here[otherId] = found;
        return found;
    };

    WriteTransaction tx(db);
    Statement tags(other, "SELECT sound_id, name FROM tag ORDER BY sound_id, name");
    while (tags.Step())
        if (const auto id = target(tags.Int(0))) AddTag(db, *id, tags.Text(1));
    Statement categories(other, "SELECT sound_id, name FROM category ORDER BY sound_id");
    // OR IGNORE lets a category that a sound already has here win over the other library's.
    Statement keep(db, "INSERT OR IGNORE INTO category (sound_id, name) VALUES (?1, ?2)");
    while (categories.Step()) {
        if (const auto id = target(categories.Int(0))) {
            keep.Bind(1, *id).Bind(2, categories.Text(1)).Run();
            keep.Reset();
        }
    }
    // Sorting by list name keeps the entries of a list together, which the loop relies on to
    // notice where one list ends and the next begins.
    Statement lists(other,
                    "SELECT l.name, e.sound_id FROM list_entry e JOIN sound_list l ON l.id = e.list_id"
                    " ORDER BY l.name, e.position");
    std::string current;
    std::int64_t list = 0;
    std::vector<SoundId> ids;
    // List id 0 stands for no list begun yet, so the first call writes nothing.
    const auto flush = [&] {
        if (list != 0) WriteList(db, list, ids);
    };
    while (lists.Step()) {
        const std::string name = lists.Text(0);
        // On a new name the finished list is written before the next is read. The other library's
        // sounds are added behind those already here: 1, 2 here and 2, 5 there give 1, 2, 5.
        if (list == 0 || name != current) {
            flush();
            current = name;
            list = ListIdOf(db, name, true);
            ids = ReadList(db, list);
        }
        if (const auto id = target(lists.Int(1)); id && std::find(ids.begin(), ids.end(), *id) == ids.end())
            ids.push_back(*id);
    }
    // No further name follows the last list, so it has to be written here.
    flush();
    tx.Commit();
}

LibraryResult<void> SoundLibrary::Tag(const std::vector<SoundId>& ids, const std::vector<std::string>& add,
                                      const std::vector<std::string>& remove) {
    // All tags are trimmed and checked before the database is touched, so one bad tag changes
    // nothing. Those to remove need no such check: deleting a tag the sound does not have has no
    // effect.
    std::vector<std::string> adding, removing;
    for (const std::string& tag : add) {
        const std::string t = Trimmed(tag);
        if (t.empty()) return BadLabel("a tag cannot be empty");
        if (nl3::FeatureByName(t))
            return BadLabel("\"" + t + "\" is a feature, read from the sound's values; it cannot be a tag");
        adding.push_back(t);
    }
    for (const std::string& tag : remove) removing.push_back(Trimmed(tag));
    if (auto w = Writable(); !w) return w.error();
    return Guarded("tag the sounds", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        Statement drop(m_db.get(), "DELETE FROM tag WHERE sound_id = ?1 AND name = ?2");
        for (const SoundId id : ids) {
            // An unknown id leaves before Commit is reached, so changes to the ids ahead of it are
            // not committed either.
            if (!SoundExists(m_db.get(), id)) return NoSuchSound(id);
            for (const std::string& tag : adding) AddTag(m_db.get(), id, tag);
            // Removal comes after adding, so a tag given in both lists ends up removed.
            for (const std::string& tag : removing) {
                drop.Bind(1, id).Bind(2, tag).Run();
                drop.Reset();
            }
        }
        tx.Commit();
        return {};
    });
}

// Works the features out from the message instead of reading the feature table, so they follow the
// current rules whatever that table holds. A message that does not decode leaves them empty, and
// the tags are still read.
LibraryResult<SoundLabels> SoundLibrary::Labels(SoundId id) {
    return Guarded("read the sound's tags", [&]() -> LibraryResult<SoundLabels> {
        Statement message(m_db.get(), "SELECT bytes FROM message WHERE sound_id = ?1");
        message.Bind(1, id);
        if (!SoundExists(m_db.get(), id)) return NoSuchSound(id);
        SoundLabels labels;
        if (message.Step())
            if (const auto values = ValuesOf(message.Blob(0)))
                labels.features = nl3::FeatureNames(nl3::ReadFeatures(*values));
        // A library read as it is (damaged, from before tags) may not have
        // them: its sounds have features all the same.
        if (!HasTable(m_db.get(), "tag")) return labels;
        const KeptLabels kept = ReadKeptLabels(m_db.get(), id);
        labels.tags = kept.tags;
        labels.category = kept.category;
        return labels;
    });
}

LibraryResult<std::vector<LabelCount>> SoundLibrary::LabelCounts() {
    return Guarded("count the tags", [&]() -> LibraryResult<std::vector<LabelCount>> {
        std::vector<LabelCount> counts;
        const auto read = [&](LabelKind kind, const char* sql) {
            Statement s(m_db.get(), sql);
            while (s.Step()) counts.push_back({kind, s.Text(0), s.Int(1)});
        };
        // Names that the collation treats as equal form one group, and min(name) picks the same
        // one of their spellings each time.
        read(LabelKind::Tag, "SELECT min(name), count(*) FROM tag GROUP BY name ORDER BY name");
        // In the features' own order, as a sound lists them.
        std::map<std::string, std::int64_t> features;
        Statement f(m_db.get(), "SELECT name, count(*) FROM feature GROUP BY name");
        while (f.Step()) features[f.Text(0)] = f.Int(1);
        // Features that no sound has are left out, as are stored names that kFeatures does not
        // list.
        for (const nl3::FeatureDef& def : nl3::kFeatures)
            if (const auto it = features.find(std::string(def.name)); it != features.end())
                counts.push_back({LabelKind::Feature, it->first, it->second});
        read(LabelKind::Category, "SELECT min(name), count(*) FROM category GROUP BY name ORDER BY name");
        return counts;
    });
}

LibraryResult<std::vector<SoundId>> SoundLibrary::LabelledIds(const std::string& label) {
    return Guarded("read the sounds with a tag", [&]() -> LibraryResult<std::vector<SoundId>> {
        std::vector<SoundId> ids;
        // A library read as it is, from before tags, has none.
        if (!HasTable(m_db.get(), "tag")) return ids;
        // UNION drops repeated ids, so a sound is listed once even if it has the name both as tag
        // and category. The one bound value serves all three places.
        Statement s(m_db.get(),
                    "SELECT sound_id FROM tag WHERE name = ?1 UNION SELECT sound_id FROM feature WHERE name = ?1 "
                    "UNION SELECT sound_id FROM category WHERE name = ?1 ORDER BY 1");
        s.Bind(1, Trimmed(label));
        while (s.Step()) ids.push_back(s.Int(0));
        return ids;
    });
}

// Lists only sounds that have a category, in order of id.
LibraryResult<std::vector<SoundCategory>> SoundLibrary::Categories() {
    return Guarded("read the categories", [&]() -> LibraryResult<std::vector<SoundCategory>> {
        std::vector<SoundCategory> categories;
        if (!HasTable(m_db.get(), "category")) return categories;
        Statement s(m_db.get(), "SELECT sound_id, name FROM category ORDER BY sound_id");
        while (s.Step()) categories.push_back({s.Int(0), s.Text(1)});
        return categories;
    });
}

// A blank category is allowed, unlike a blank tag: it takes the category off the sounds. The ids
// succeed or fail together, as in Tag.
LibraryResult<void> SoundLibrary::SetCategory(const std::vector<SoundId>& ids, const std::string& category) {
    const std::string c = Trimmed(category);
    if (nl3::FeatureByName(c))
        return BadLabel("\"" + c + "\" is a feature, read from the sound's values; it cannot be a category");
    if (auto w = Writable(); !w) return w.error();
    return Guarded("set the category", [&]() -> LibraryResult<void> {
        WriteTransaction tx(m_db.get());
        for (const SoundId id : ids) {
            if (!SoundExists(m_db.get(), id)) return NoSuchSound(id);
            PutCategory(m_db.get(), id, c);
        }
        tx.Commit();
        return {};
    });
}

LibraryResult<std::vector<CategoryCandidate>> SoundLibrary::CategoryCandidates(const std::vector<SoundId>& ids) {
    return Guarded("read the sounds' categories", [&]() -> LibraryResult<std::vector<CategoryCandidate>> {
        // The LEFT JOIN keeps sounds without a category, and coalesce gives them an empty name in
        // place of NULL.
        constexpr const char* kSelect =
            "SELECT s.id, s.name, s.origin, m.bytes, coalesce(c.name, '') FROM sound s"
            " JOIN message m ON m.sound_id = s.id LEFT JOIN category c ON c.sound_id = s.id";
        std::vector<CategoryCandidate> candidates;
        const auto take = [&](Statement& s) {
            const std::optional<nl3::Values> values = ValuesOf(s.Blob(3));
            // A sound whose message does not decode is passed over, so the result can be shorter
            // than `ids` and must not be matched to it by index.
            if (!values) return;
            candidates.push_back(
                {s.Int(0), s.Text(1), OriginKindFromName(s.Text(2)).value_or(OriginKind::Other), *values, s.Text(4)});
        };
        // No ids means the whole library in order of id. Given ids keep the caller's order, an id
        // given twice is returned twice, and an unknown one fails the call.
        if (ids.empty()) {
            Statement s(m_db.get(), std::string(kSelect) + " ORDER BY s.id");
            while (s.Step()) take(s);
            return candidates;
        }
        Statement s(m_db.get(), std::string(kSelect) + " WHERE s.id = ?1");
        for (const SoundId id : ids) {
            s.Bind(1, id);
            if (!s.Step()) return NoSuchSound(id);
            take(s);
            s.Reset();
        }
        return candidates;
    });
}
