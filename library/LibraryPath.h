#pragma once

#include <string>
#include <vector>

#include "FileIo.h"

// Where the library lives when no file is named.

// The application-data folder of "Pelorin", as Qt's
// QStandardPaths::AppDataLocation gives it for the window (which sets no
// organization): $XDG_DATA_HOME/Pelorin, or ~/.local/share/Pelorin.
std::string AppDataFolder();

// library.sqlite in AppDataFolder(): the window's library unless
// PELORIN_LIBRARY names another.
std::string StandardLibraryPath();

// Where the command-line tool keeps the verdicts of passed library checks
// (SoundLibrary::RememberChecks): $XDG_CACHE_HOME/Pelorin/checks, or
// ~/.cache/Pelorin/checks.
std::string CheckRecordFolder();

// PELORIN_LIBRARY when it is set, else StandardLibraryPath().
std::string DefaultLibraryPath();

// The files of the library at `path` that no export or output may write
// over: the database and SQLite's write-ahead log, shared-memory index and
// rollback journal beside it.
std::vector<ProtectedFile> LibraryFiles(const std::string& path);
