#include <optional>

#include "SoundLibrary.h"

#include <variant>

#include "Labels.h"
#include "LibraryDb.h"

// Search: the list's pages in any sort order, found through the sort
// order's index or, for text few sounds hold, through the trigram index.

using namespace libdb;

namespace {

using SqlValue = std::variant<std::int64_t, std::string>;

// Where the sounds come from, a WHERE clause and the values of its
// parameters, in order.
struct Filter {
    std::string from = " FROM sound s";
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

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A search of this many sounds or fewer is read from the text index; one
// that more sounds match fills a page soon enough by walking the sort
// order's index.
constexpr std::size_t kFewTextMatches = 200;

// Characters, not bytes: the trigram index needs three to look anything up.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The text as one phrase of the index's query language: within its quotes
// only a quote means anything, and doubled it is itself.
std::string Phrase(const std::string& text) {
    std::string phrase = "\"";
    for (const char c : text) {
        if (c == '"') phrase += '"';
        phrase += c;
    }
    return phrase + "\"";
}

void AddFlags(sqlite3* db, const ListQuery& query, Filter& f) {
    if (query.starredOnly) f.sql += " AND s.starred = 1";
    if (query.origin) {
        f.sql += " AND s.origin = ?";
        f.values.emplace_back(std::string(OriginKindName(*query.origin)));
    }
    std::vector<std::string> labels;
    f.sql += LabelCondition(db, query, labels);
    f.values.insert(f.values.end(), labels.begin(), labels.end());
}

// `few`: the sounds the text index found for the search, when it was asked.
Filter FilterOf(sqlite3* db, const ListQuery& query, const std::optional<std::vector<SoundId>>& few) {
    Filter f{" FROM sound s", " WHERE 1", {}};
    if (few) {
        // The ids in the statement itself: SQLite reads these rows by id and
        // sorts them, rather than walking an index past a million others.
        f.sql += " AND s.id IN (";
        for (std::size_t i = 0; i < few->size(); ++i) {
            if (i != 0) f.sql += ',';
            f.sql += std::to_string((*few)[i]);
        }
        f.sql += ")";
    } else if (!query.search.empty()) {
        // A search that is an origin's word ("evolved") finds the sounds
        // that came from there too; only then is the origin looked at, so
        // other searches walk the name and note index alone.
        const std::optional<OriginKind> named = OriginKindFromName(LowerCase(query.search));
        f.sql += named ? " AND (s.name LIKE ? ESCAPE '\\' OR s.note LIKE ? ESCAPE '\\' OR s.origin = ?)"
                       : " AND (s.name LIKE ? ESCAPE '\\' OR s.note LIKE ? ESCAPE '\\')";
        f.values.emplace_back(LikePattern(query.search));
        f.values.emplace_back(LikePattern(query.search));
        if (named) f.values.emplace_back(std::string(OriginKindName(*named)));
    }
    AddFlags(db, query, f);
    return f;
}

// Every sound the text index finds for the search, read from it: what it
// costs grows with the matches, wherever they lie in the list's order.
Filter MatchesOf(sqlite3* db, const ListQuery& query) {
    Filter f{" FROM sound_text t CROSS JOIN sound s ON s.id = t.rowid", " WHERE sound_text MATCH ?", {}};
    f.values.emplace_back(Phrase(query.search));
    AddFlags(db, query, f);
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

namespace {

// Runs `read` and gives up once `budget` has passed: nothing then.
template <class F>
auto WithinTime(sqlite3* db, std::chrono::milliseconds budget, F&& read) -> std::optional<decltype(read())> {
    struct Deadline {
        std::chrono::steady_clock::time_point at;
    } deadline{std::chrono::steady_clock::now() + budget};
    sqlite3_progress_handler(
        db, 1000, [](void* d) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(d)->at ? 1 : 0; },
        &deadline);
    try {
        auto result = read();
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        return result;
    } catch (const SqlFailure& f) {
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if ((f.code & 0xFF) != SQLITE_INTERRUPT) throw;
        return std::nullopt;
    }
}

// One page of the list by the filter.
std::vector<SoundRow> ListPage(sqlite3* db, Filter f, const ListQuery& query, const SoundRow* after, std::size_t limit) {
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
    Statement s(db, std::string(kRowSelect) + " FROM (SELECT s.id" + f.from + f.sql + order +
                                " LIMIT ?) p CROSS JOIN sound s ON s.id = p.id" + kRowJoin + order);
    f.BindTo(s);
    std::vector<SoundRow> rows;
    while (s.Step()) rows.push_back(ReadRow(s));
    return rows;
}

}  // namespace

LibraryResult<std::vector<SoundRow>> SoundLibrary::List(const ListQuery& query, const SoundRow* after,
                                                        std::size_t limit) {
    return Guarded("list the library", [&]() -> LibraryResult<std::vector<SoundRow>> {
        std::optional<std::vector<SoundId>> few = FewTextMatches(query);
        if (few || !TextIndexServes(query))
            return ListPage(m_db.get(), FilterOf(m_db.get(), query, few), query, after, limit);
        // Many matches: walking the sort order's index fills a page at once
        // when they are spread through it, but reads nearly all of it when
        // they lie far down (a date only old sounds have). The walk goes
        // first, for a moment; then the text index reads every match.
        const auto walk = [&] {
            return ListPage(m_db.get(), FilterOf(m_db.get(), query, std::nullopt), query, after, limit);
        };
        if (m_walkBudget.count() > 0)
            if (auto rows = WithinTime(m_db.get(), m_walkBudget, walk)) return std::move(*rows);
        return ListPage(m_db.get(), MatchesOf(m_db.get(), query), query, after, limit);
    });
}

bool SoundLibrary::TextIndexServes(const ListQuery& query) const {
    // An origin's word finds the sounds from there as well, which the text
    // index does not know.
    return m_textIndex && m_indexTrusted && Characters(query.search) >= 3 && !OriginKindFromName(LowerCase(query.search));
}

std::optional<std::vector<SoundId>> SoundLibrary::FewTextMatches(const ListQuery& query) {
    if (!TextIndexServes(query)) return std::nullopt;
    Statement s(m_db.get(), "SELECT rowid FROM sound_text WHERE sound_text MATCH ?1 LIMIT ?2");
    s.Bind(1, Phrase(query.search)).Bind(2, static_cast<std::int64_t>(kFewTextMatches + 1));
    std::vector<SoundId> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    if (ids.size() > kFewTextMatches) return std::nullopt;
    return ids;
}

LibraryResult<std::vector<SoundId>> SoundLibrary::FoundIds(const ListQuery& query) {
    std::vector<SoundId> ids;
    std::optional<SoundRow> last;
    for (;;) {
        LibraryResult<std::vector<SoundRow>> page = List(query, last ? &*last : nullptr, 1000);
        if (!page) return page.error();
        if (page->empty()) return ids;
        for (const SoundRow& row : *page) ids.push_back(row.id);
        last = page->back();
    }
}

LibraryResult<std::int64_t> SoundLibrary::Count(const ListQuery& query) {
    return Guarded("count the library's sounds", [&]() -> LibraryResult<std::int64_t> {
        const Filter f = FilterOf(m_db.get(), query, FewTextMatches(query));
        Statement s(m_db.get(), "SELECT count(*)" + f.from + f.sql);
        f.BindTo(s);
        s.Step();
        return s.Int(0);
    });
}
