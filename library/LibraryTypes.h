#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryResult.h"
#include "LibraryValues.h"
#include "Origin.h"

// The values that cross the library's interface: rows, sightings, queries and
// reports. Views include this, never the library's class.

using Bytes = std::vector<unsigned char>;
// Library times are milliseconds of calendar time (UTC).
using LibraryTime = std::chrono::sys_time<std::chrono::milliseconds>;

LibraryTime LibraryNow();

// One time a sound was seen.
struct Sighting {
    LibraryTime time;
    Origin origin;
};

// A line of the library's list.
struct SoundRow {
    SoundId id = 0;
    LibraryTime lastSeen;
    std::string name;  // the 16 name characters, trailing blanks dropped
    Origin origin;     // where it came from: its first sighting
    bool starred = false;
    std::string note;
    std::int64_t timesSeen = 0;
    // Why the stored bytes are not a sound ("sound 8 is damaged: ..."); empty
    // when they are one. Such a sound is listed, but never loaded or exported.
    std::string damage;
};

struct LibrarySound {
    SoundRow row;
    Bytes message;  // the 261-byte SysEx message
};

struct NewSound {
    Bytes message;
    Origin origin;
    LibraryTime time = LibraryNow();
};

struct Stored {
    SoundId id = 0;
    bool isNew = false;  // false: the same bytes were there; a sighting was added
    std::int64_t sighting = 0;
};

enum class SortColumn { Time, Name, Origin, Star, Note };

struct ListQuery {
    // Part of the name or the note, in any case; an origin's word
    // ("evolved", "received", ...) also finds the sounds from there. Empty: all.
    std::string search;
    bool starredOnly = false;
    std::optional<OriginKind> origin;
    SortColumn sort = SortColumn::Time;
    bool descending = true;
};

// Everything a removal took away, to put back on undo.
struct RemovedSound {
    LibrarySound sound;
    struct Kept {
        std::int64_t id;
        Sighting sighting;
    };
    std::vector<Kept> sightings;
};

struct ImportSkip {
    std::string path;
    std::optional<std::size_t> offset;  // none when the whole file could not be read
    std::string reason;
};

// What Merge took in from the other library.
struct MergeReport {
    std::size_t sounds = 0;     // sounds read from the other library
    std::size_t added = 0;      // of them, sounds new to this library
    std::size_t sightings = 0;  // sightings added (one already here is not added again)
    std::vector<std::string> skipped;  // per sound of the other library that could not be taken, why
};

struct ImportReport {
    std::size_t files = 0;      // files read
    std::size_t stored = 0;     // sounds new to the library
    std::size_t seenAgain = 0;  // sounds that were there already (a sighting was added)
    std::vector<ImportSkip> skipped;
};

// What the library's checks found: SQLite's own (integrity_check, or the
// quick one) and the search index's (FTS5's integrity-check, which SQLite's
// does not cover).
struct HealthReport {
    // The first finding, in words; empty when the file passed.
    std::string damage;
    // The finding is the search index's alone: every sound is whole, but a
    // search through the index would answer wrongly.
    bool indexOnly = false;
    // SQLite's full check ran, not only the quick one.
    bool full = false;
    // The search index was checked too (a connection that may not write
    // cannot run its check).
    bool indexChecked = false;

    bool Passed() const { return damage.empty(); }
};
