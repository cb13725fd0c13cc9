#pragma once

// The library's tags, categories, features and lists as the rest of the
// library uses them: inside its own transactions, throwing SqlFailure.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LibraryTypes.h"

// pelorin_features(bytes): the features of a stored message as a JSON array
// of their names (NULL for bytes that are not a sound), for the trigger that
// keeps them beside each sound. On every connection the library opens.
void RegisterSoundFunctions(sqlite3* db);

// Rewrites every sound's kept features when the file's were read by other
// rules than this Pelorin's (nl3::kFeatureRulesVersion), in one transaction.
void RefreshFeatures(sqlite3* db);

// " AND ..." for a query's labels, with its parameters appended to `values`;
// `db` tells how many sounds a tag or category has, which decides the form.
std::string LabelCondition(sqlite3* db, const ListQuery& query, std::vector<std::string>& values);

// A sound's tags, category and places in lists, before it is removed; and
// back onto the sound `id` (the removed one, or the one that took its bytes
// meanwhile).
KeptLabels ReadKeptLabels(sqlite3* db, SoundId id);
void RestoreKeptLabels(sqlite3* db, SoundId id, const KeptLabels& labels);

// Takes in the tags, categories and lists of another library (a no-op for
// one from before them) for each of its sounds this library now holds,
// matched by their bytes: tags are added, a category only where this
// library's sound has none, and a list's sounds are appended to the list of
// the same name in the other's order. Merging again adds nothing.
void MergeLabels(sqlite3* other, sqlite3* db);

// The id of the list named `name` (in any case): 0 when there is none,
// unless `make`, which makes it.
std::int64_t ListIdOf(sqlite3* db, const std::string& name, bool make);
// A list's sounds in its order, and the list rewritten to hold `ids`.
std::vector<SoundId> ReadList(sqlite3* db, std::int64_t list);
void WriteList(sqlite3* db, std::int64_t list, const std::vector<SoundId>& ids);
