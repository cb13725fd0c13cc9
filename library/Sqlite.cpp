/*
 * Wraps SQLite's C calls so that their failures are thrown as SqlFailure. A Statement is prepared,
 * bound, stepped row by row and reset for reuse; a WriteTransaction brackets such work and undoes
 * it unless Commit succeeds. Both only borrow the connection, which must outlive them.
 */
#include "Sqlite.h"

namespace {

// SQLite's words on one line: a message may quote a damaged schema's SQL,
// line breaks and indents included.
std::string OneLine(const char* text) {
    std::string line;
    bool space = false;
    for (const char* c = text; *c != '\0'; ++c) {
        const bool blank = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        if (blank) {
            // A blank run is held back until another character follows, so "\n a\t b " becomes "a
            // b".
            space = !line.empty();
            continue;
        }
        if (space) line += ' ';
        space = false;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would turn into '?'.
        line += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
    }
    return line;
}

}  // namespace

void ThrowSql(sqlite3* db, int code) {
    // The message belongs to the connection's latest call, so throw before making another one on
    // it.
    throw SqlFailure{code, OneLine(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)),
                     db != nullptr ? sqlite3_system_errno(db) : 0};
}

void Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSql(db, sqlite3_extended_errcode(db));
}

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    // The length is passed, so `sql` needs no terminating zero. Only its first statement is
    // compiled.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) ThrowSql(db, sqlite3_extended_errcode(db));
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) ThrowSql(m_db, sqlite3_extended_errcode(m_db));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before Step.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowSql(m_db, sqlite3_extended_errcode(m_db));
    return *this;
}

Statement& Statement::BindBlob(int index, const std::vector<unsigned char>& bytes) {
    if (sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowSql(m_db, sqlite3_extended_errcode(m_db));
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) ThrowSql(m_db, sqlite3_extended_errcode(m_db));
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    ThrowSql(m_db, sqlite3_extended_errcode(m_db));
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old bindings; cleared, a parameter not bound again is NULL.
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const {
    // NULL reads as 0 here; IsNull tells them apart.
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::Text(int column) const {
    // Fetch the text before its byte count: the fetch may convert the value and change its length.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::vector<unsigned char> Statement::Blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, column));
    return data == nullptr ? std::vector<unsigned char>()
                           : std::vector<unsigned char>(
                                 data, data + static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

WriteTransaction::WriteTransaction(sqlite3* db) : m_db(db) {
    // IMMEDIATE takes the write lock now, so a busy file fails here and not midway.
    Exec(db, "BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    // Not Exec, which could throw out of a destructor.
    if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
    Exec(m_db, "COMMIT");
    // Reached only when COMMIT succeeded; after a failure the destructor still rolls back.
    m_open = false;
}
