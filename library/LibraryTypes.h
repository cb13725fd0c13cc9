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
    // Words that must all hold, each in any case: a tag of the sound, a
    // feature read from its values or its category.
    std::vector<std::string> labels;
};

// What a sound is found by besides its name and note.
struct SoundLabels {
    std::vector<std::string> tags;      // as first typed, in alphabetical order of any case
    std::vector<std::string> features;  // read from the values, in the features' order
    std::string category;               // the one the user gave it; empty: none
};

enum class LabelKind { Tag, Feature, Category };

// A tag, feature or category with the number of sounds that have it.
struct LabelCount {
    LabelKind kind = LabelKind::Tag;
    std::string name;
    std::int64_t count = 0;
};

// What a removal takes of a sound's labels, to put back on undo.
struct KeptLabels {
    std::vector<std::string> tags;
    std::string category;
    struct Entry {
        std::string list;
        std::int64_t position = 0;  // 1 = first
    };
    std::vector<Entry> lists;
};

// A named list of sounds in an order of its own.
struct SoundListInfo {
    std::string name;
    std::int64_t count = 0;
};

// A sound's category, as the user gave it.
struct SoundCategory {
    SoundId id = 0;
    std::string name;
};

// A sound with what a category suggestion needs.
struct CategoryCandidate {
    SoundId id = 0;
    std::string name;
    OriginKind origin = OriginKind::Other;
    nl3::Values values{};
    std::string category;  // empty: none given
};

// Everything a removal took away, to put back on undo.
struct RemovedSound {
    LibrarySound sound;
    struct Kept {
        std::int64_t id;
        Sighting sighting;
    };
    std::vector<Kept> sightings;
    KeptLabels labels;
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
