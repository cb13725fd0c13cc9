#include "LibraryDb.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <thread>

#include "Labels.h"
#include "SoundLibrary.h"

// Connections to library files, and what a file's header says about it.

namespace libdb {

// SQLite's own busy timeout sleeps longer and longer between tries (up to
// 100 ms), while an import takes the lock again right after each batch: a
// waiter that looks that seldom may wait out the whole import. This one
// looks every millisecond, and the import pauses between batches.
namespace {

int WaitForLock(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point start;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) start = now;
    if (now - start >= std::chrono::milliseconds(SoundLibrary::kBusyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

}  // namespace

// Readers and a writer work at the same time, and a commit is one append.
std::string JournalMode(sqlite3* db, bool toWal) {
    Statement mode(db, toWal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode");
    return mode.Step() ? mode.Text(0) : std::string();
}

Connection Connect(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) ThrowSql(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, WaitForLock, nullptr);
    RegisterSoundFunctions(raw);
    return db;
}

// The file as an SQLite URI: its absolute path with what a URI gives a
// meaning escaped.
std::string FileUri(const std::string& path, const char* query) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string plain = ec ? path : absolute.lexically_normal().string();
    std::string uri = "file:";
    for (const char c : plain) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || u <= 0x20 || u >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(u));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// A connection that only reads. It leaves no -wal or -shm file behind (a
// read-only -shm would make every later write fail), so it reads the file
// as it stands (immutable), unless a -wal file beside it holds changes not
// yet in the file: only a reader of the -wal sees those.
Connection ConnectReadOnly(const std::string& path) {
    std::error_code ec;
    const auto walSize = fs::file_size(path + "-wal", ec);
    const bool pendingWal = !ec && walSize > 0;
    Connection db = Connect(FileUri(path, pendingWal ? "mode=ro" : "immutable=1"),
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    Exec(db.get(), "PRAGMA query_only = 1");
    return db;
}

FileFacts Inspect(sqlite3* db) {
    FileFacts facts;
    Statement id(db, "PRAGMA application_id");
    if (id.Step()) facts.appId = id.Int(0);
    Statement v(db, "PRAGMA user_version");
    if (v.Step()) facts.version = v.Int(0);
    Statement n(db, "SELECT count(*) FROM sqlite_schema");
    if (n.Step()) facts.objects = n.Int(0);
    // What each step of the layout added first, newest first (Schema.cpp).
    static constexpr std::pair<int, const char*> kMarks[] = {
        {7, "SELECT 1 FROM sqlite_schema WHERE name = 'tag'"},
        {6, "SELECT 1 FROM sqlite_schema WHERE name = 'sound_text'"},
        {5, "SELECT 1 FROM sqlite_schema WHERE name = 'shown'"},
        {4, "SELECT 1 FROM pragma_table_info('sighting') WHERE name = 'generation'"},
        {3, "SELECT 1 FROM sqlite_schema WHERE name = 'sighting_shown'"},
        {2, "SELECT 1 FROM pragma_table_info('sound') WHERE name = 'last_seen'"},
        {1, "SELECT 1 FROM sqlite_schema WHERE name = 'sound'"},
    };
    for (const auto& [version, sql] : kMarks) {
        Statement mark(db, sql);
        if (mark.Step()) {
            facts.tables = version;
            break;
        }
    }
    return facts;
}

// Why a library of an unknown version is only read.

fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}


bool DiskFull(const fs::path& folder) {
    struct statvfs space {};
    return statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0;
}

// The permission bits as ls shows them in octal ("000", "644").
std::string ModeOf(const std::string& path) {
    std::error_code ec;
    const auto perms = fs::status(path, ec).permissions();
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(perms & fs::perms::mask));
    return text;
}


// The file at `path` is there, in any form (a dangling link included).
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}


// Libraries before version 6, opened read-only, search without the text
// index; so does one whose schema cannot even be read.
bool HasTextIndex(sqlite3* db) {
    try {
        Statement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sound_text'");
        return s.Step();
    } catch (const SqlFailure&) {
        return false;
    }
}

}  // namespace libdb
