#pragma once

#include <sqlite3.h>

#include <cstdint>

// The library file's layout. PRAGMA user_version holds the layout's version,
// PRAGMA application_id marks the file as Pelorin's.

inline constexpr int kLibraryVersion = 7;
inline constexpr std::int32_t kLibraryApplicationId = 0x504C524E;  // "PLRN"

// Brings a library from version `from` (0: an empty file) to
// kLibraryVersion, one step after another. The caller holds the write
// transaction, so a failed step leaves the file as it was. Throws SqlFailure,
// also for a version no step leads from (below 0, above kLibraryVersion).
void MigrateSchema(sqlite3* db, std::int64_t from);
