#include "SoundLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "Labels.h"
#include "LibraryDb.h"
#include "Schema.h"

// Opening a library: the file and what may be done with it (create, update,
// only read), decided before anything is written.

using namespace libdb;

void SoundLibrary::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

SoundLibrary::SoundLibrary(std::string path, sqlite3* db, std::string readOnlyReason)
    : m_path(std::move(path)), m_db(db), m_readOnlyReason(std::move(readOnlyReason)) {}

SoundLibrary::~SoundLibrary() {
    RenewCheckRecord();
}

LibraryResult<std::unique_ptr<SoundLibrary>> SoundLibrary::Open(const std::string& path) {
    return Open(path, false);
}

LibraryResult<std::unique_ptr<SoundLibrary>> SoundLibrary::OpenToRead(const std::string& path) {
    return Open(path, true);
}

LibraryResult<std::unique_ptr<SoundLibrary>> SoundLibrary::Open(const std::string& path, bool toRead) {
    const std::string cannot = "cannot open the library " + Quoted(path) + ": ";
    if (path.empty()) return Failure(LibraryFailure::CannotOpen, "no library file was given");

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    const bool creating = status.type() == fs::file_type::not_found;
    const fs::path folder = FolderOf(path);
    // Why this session only reads, as far as the file system tells before
    // SQLite touches the file.
    std::string readOnly;
    if (creating) {
        ec.clear();
        fs::create_directories(folder, ec);
        if (ec)
            return Failure(LibraryFailure::CannotOpen,
                           cannot + "its folder " + Quoted(folder.string()) + " cannot be made (" + ec.message() + ")");
        if (access(folder.c_str(), W_OK | X_OK) != 0)
            return Failure(LibraryFailure::CannotOpen, cannot + "there is none yet, and its folder " +
                                                           Quoted(folder.string()) + " cannot be written (" +
                                                           SystemError() + ")");
    } else if (ec) {
        return Failure(LibraryFailure::CannotOpen,
                       cannot + "a folder on the way to it cannot be looked into (" + ec.message() + ")");
    } else if (status.type() == fs::file_type::directory) {
        return Failure(LibraryFailure::Foreign, cannot + "it is a folder");
    } else if (status.type() != fs::file_type::regular) {
        return Failure(LibraryFailure::Foreign, cannot + "it is not a regular file");
    } else if (access(path.c_str(), R_OK) != 0) {
        return Failure(LibraryFailure::CannotOpen, cannot + "the file cannot be read (" + SystemError() +
                                                       "; its permissions are " + ModeOf(path) + ")");
    } else if (access(path.c_str(), W_OK) != 0) {
        readOnly = "the file cannot be written (" + SystemError() + ")";
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        readOnly = "its folder " + Quoted(folder.string()) + " cannot be written (" + SystemError() +
                   "), and SQLite keeps its -wal and -shm files there";
    } else if (DiskFull(folder)) {
        readOnly = "the disk is full";
    }

    const auto notPelorin = [&cannot](const SqlFailure& f) {
        return Failure(LibraryFailure::Foreign,
                       cannot + "it is not a Pelorin library (" + f.message + "); it was left as it is");
    };
    const auto foreign = [&cannot]() {
        return Failure(LibraryFailure::Foreign,
                       cannot + "it is a database of another program, not a Pelorin library; it was left as it is");
    };
    // A session that only reads, through a connection that leaves nothing
    // behind.
    const auto onlyRead = [&](std::string why) -> LibraryResult<std::unique_ptr<SoundLibrary>> {
        Connection db = ConnectReadOnly(path);
        FileFacts facts;
        try {
            facts = Inspect(db.get());
        } catch (const SqlFailure& f) {
            if ((f.code & 0xFF) == SQLITE_NOTADB) return notPelorin(f);
            throw;
        }
        if (facts.Empty())
            return Failure(LibraryFailure::ReadOnly, cannot + "the file is empty, and it cannot become a library: " + why);
        if (!facts.Pelorin()) return foreign();
        const auto also = [&why](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
        if (facts.Mislabelled()) {
            also(MislabelledVersion(facts));
        } else if (!facts.KnownVersion()) {
            also(UnknownVersion(facts.version));
        } else if (facts.version < kLibraryVersion && (!toRead || facts.version < kFirstReadAsItIs)) {
            if (why.empty())
                return Failure(LibraryFailure::ReadOnly,
                               cannot + "it was written by an older Pelorin and needs an update, which a command that "
                                        "only reads does not make (the window or a command that writes makes it)");
            return Failure(LibraryFailure::ReadOnly,
                           cannot + "it was written by an older Pelorin and needs an update, but " + why);
        }
        std::unique_ptr<SoundLibrary> library(new SoundLibrary(path, db.release(), why));
        library->m_toRead = toRead;
        library->m_textIndex = HasTextIndex(library->m_db.get());
        return library;
    };
    // Nothing to read yet: an empty library is made, as for a write.
    if (toRead && !creating) {
        try {
            return onlyRead(readOnly);
        } catch (const SqlFailure& f) {
            return FromSql(f, "open the library " + Quoted(path), path);
        }
    }

    // An -shm or -wal file left write-protected by a reader of the file while
    // it was write-protected (older Pelorins did that) would refuse every
    // write now that it is writable: one of our own is made writable again.
    if (readOnly.empty() && !creating) {
        for (const char* suffix : {"-shm", "-wal"}) {
            const std::string beside = path + suffix;
            struct stat info {};
            if (stat(beside.c_str(), &info) == 0 && info.st_uid == geteuid() && access(beside.c_str(), W_OK) != 0)
                fs::permissions(beside, fs::perms::owner_write, fs::perm_options::add, ec);
        }
    }

    try {
        if (!readOnly.empty()) return onlyRead(readOnly);
        Connection db = Connect(path, SQLITE_OPEN_READWRITE | (creating ? SQLITE_OPEN_CREATE : 0));
        FileFacts facts;
        try {
            facts = Inspect(db.get());
        } catch (const SqlFailure& f) {
            if ((f.code & 0xFF) == SQLITE_NOTADB) return notPelorin(f);
            // Reading a WAL library needs its -shm file; when that cannot
            // be made (a full disk), the file is read as it stands.
            const int primary = f.code & 0xFF;
            if (!creating && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
                db.reset();
                const bool full = f.systemErrno == ENOSPC || f.systemErrno == EDQUOT || primary == SQLITE_FULL;
                return onlyRead(full ? "the disk is full" : "it cannot be opened for writing (" + f.message + ")");
            }
            throw;
        }
        if (!facts.Empty() && !facts.Pelorin()) return foreign();

        std::optional<HealthReport> health;
        if (!facts.Empty() && facts.Mislabelled()) {
            // Updating it would run steps whose tables are there already.
            readOnly = MislabelledVersion(facts);
            Exec(db.get(), "PRAGMA query_only = 1");
        } else if (!facts.Empty() && !facts.KnownVersion()) {
            // Read through this connection, as another Pelorin may be
            // writing the file; closed, it leaves no -wal or -shm behind.
            readOnly = UnknownVersion(facts.version);
            Exec(db.get(), "PRAGMA query_only = 1");
        } else if (sqlite3_db_readonly(db.get(), "main") == 1) {
            if (facts.version < kLibraryVersion)
                return Failure(LibraryFailure::ReadOnly,
                               cannot +
                                   "it was written by an older Pelorin and needs an update, but the file is "
                                   "write-protected");
            readOnly = "the file is write-protected";
        } else {
            // Switching the journal and updating the layout are writes: a
            // damaged file is found before them.
            if (!facts.Empty() && (JournalMode(db.get(), false) != "wal" || facts.version < kLibraryVersion)) {
                health = Health(db.get(), CheckFor(path), true);
                if (!health->Passed()) {
                    readOnly = DamagedReason(health->damage);
                    Exec(db.get(), "PRAGMA query_only = 1");
                }
            }
            if (readOnly.empty()) {
                if (JournalMode(db.get(), true) != "wal")
                    return Failure(LibraryFailure::CannotOpen, cannot + "its journal cannot be switched to WAL");
                if (facts.version < kLibraryVersion) {
                    WriteTransaction tx(db.get());
                    // Another program may have brought it up to date meanwhile.
                    Statement v(db.get(), "PRAGMA user_version");
                    v.Step();
                    const std::int64_t now = v.Int(0);
                    if (now < kLibraryVersion) MigrateSchema(db.get(), now);
                    tx.Commit();
                }
                RefreshFeatures(db.get());
                // A committed sound survives a crash of the machine, not only of the program.
                Exec(db.get(), "PRAGMA synchronous = FULL");
            }
        }
        Exec(db.get(), "PRAGMA foreign_keys = ON");
        std::unique_ptr<SoundLibrary> library(new SoundLibrary(path, db.release(), readOnly));
        library->m_textIndex = HasTextIndex(library->m_db.get());
        if (health) {
            library->m_damaged = !health->Passed();
            library->m_checked = true;
            library->m_fullyChecked = health->full;
            library->m_indexTrusted = health->Passed() && health->indexChecked;
        }
        // An index built just now from the sounds answers right.
        if (readOnly.empty() && facts.version < kLibraryVersion) library->m_indexTrusted = true;
        return library;
    } catch (const SqlFailure& f) {
        return FromSql(f, "open the library " + Quoted(path), path);
    }
}
