#pragma once

// A thin layer over SQLite's C API for the library's own use. Inside the
// library a failed call throws SqlFailure; every public operation of
// SoundLibrary catches it and turns it into a LibraryError.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SqlFailure {
    int code = SQLITE_ERROR;  // the extended result code
    std::string message;      // SQLite's own words
    int systemErrno = 0;      // the operating system's error behind it, when there was one
};

// Throws the failure of the last call on `db`.
[[noreturn]] void ThrowSql(sqlite3* db, int code);

// Runs statements that return no rows.
void Exec(sqlite3* db, const char* sql);

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();

    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, const std::vector<unsigned char>& bytes);
    Statement& BindNull(int index);

    // True while there is a row; false when done.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();
    // Ready to run again with new parameters.
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<unsigned char> Blob(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One write transaction, taken at once (BEGIN IMMEDIATE) so that a second
// writer waits in the busy handler rather than failing when it upgrades a
// read. Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db);
    ~WriteTransaction();

    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit();

private:
    sqlite3* m_db;
    bool m_open = true;
};
