#include "LibraryDb.h"

#include <cerrno>
#include <cstring>

#include "SoundLibrary.h"

// How the library's failures read: SQLite's codes turned into words the
// window and the command-line tool show as they are.

namespace libdb {

LibraryError Failure(LibraryFailure failure, std::string message) {
    return LibraryError{failure, std::move(message)};
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The words for a failure of SQLite while doing `what` in the library at `path`.
LibraryError FromSql(const SqlFailure& f, const std::string& what, const std::string& path) {
    const std::string prefix = "cannot " + what + ": ";
    // A full disk shows as an I/O error when it is the -wal or -shm file
    // that cannot grow.
    if (f.systemErrno == ENOSPC || f.systemErrno == EDQUOT)
        return Failure(LibraryFailure::Storage, prefix + "the disk is full");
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
        case SQLITE_FULL:
            return Failure(LibraryFailure::Storage, prefix + "the disk is full");
        case SQLITE_READONLY:
            return Failure(LibraryFailure::ReadOnly,
                           prefix + "the library file " + Quoted(path) + " cannot be written (" + f.message + ")");
        case SQLITE_CANTOPEN:
            return Failure(LibraryFailure::CannotOpen, prefix + f.message);
        default:
            return Failure(LibraryFailure::Storage, prefix + f.message);
    }
}


std::string UnknownVersion(std::int64_t version) {
    const std::string known = std::to_string(kLibraryVersion);
    if (version > kLibraryVersion)
        return "it was written by a newer Pelorin (library version " + std::to_string(version) +
               "; this Pelorin knows up to " + known + "), so this one only reads it";
    return "its library version " + std::to_string(version) + " is not one Pelorin writes (this Pelorin knows 1 to " +
           known + "), so it only reads it";
}

bool IsCorruption(const SqlFailure& f) {
    return (f.code & 0xFF) == SQLITE_CORRUPT || (f.code & 0xFF) == SQLITE_NOTADB;
}

// SQLite's first finding when it checks the file (`pragma`: quick_check or

std::string DamagedReason(const std::string& finding) {
    return "the file is damaged (" + finding +
           "), so nothing is written to it; a repaired copy can be saved from it";
}

std::string SystemError() {
    return std::strerror(errno);
}

std::string MislabelledVersion(const FileFacts& facts) {
    return "says version " + std::to_string(facts.version) + " but holds the tables of version " +
           std::to_string(facts.tables) + "; it was left as it is";
}

}  // namespace libdb
