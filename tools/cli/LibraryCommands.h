/*
 * Declares the way into the `library` subcommand, the help text it prints, and two functions
 * through which other commands reach the same library of sounds. `RunLibrary` takes a whole
 * command line and answers with an exit status, while `KeepSounds` and `ReadLikeSet` are calls for
 * commands that have already read their own arguments: they return a bool and leave a one-line
 * reason in `error`. Both take the library path as an optional, so a caller hands on its --library
 * value as it got it, and an empty optional stands for the default library. A `LikeSource` says
 * which sounds are wanted, and `ReadLikeSet` turns it into a `LikeSet`.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sound.h"
#include "SoundLibrary.h"

// What `pelorin-cli library --help` says after the usage line.
inline constexpr const char* kLibraryDetails =
    "\n"
    "The sounds the window and this tool have kept, each once with every time it\n"
    "was seen and where it came from.\n"
    "\n"
    "  list [--starred] [--search TEXT] [--tag TAG]... [--json]\n"
    "                     newest first, one line a sound: id, time, star, origin,\n"
    "                     name, note (tab-separated); --search looks in the name and\n"
    "                     the note, in any case, and an origin's word (evolved,\n"
    "                     randomized, ...) finds the sounds from there too; --tag\n"
    "                     keeps the sounds that have every TAG, each a tag, a\n"
    "                     feature (see pelorin-cli features --help) or a category;\n"
    "                     --json prints one JSON array, each sound with its \"tags\",\n"
    "                     \"features\" and \"category\"\n"
    "  import FILE...     keeps every sound in the files (.syx or hex lines); what is\n"
    "                     not a sound is reported with its byte offset and skipped\n"
    "                     (exit 1)\n"
    "  export [ID... | --starred | --all] [-o FILE [--force]]\n"
    "                     the sounds as one .syx file, or as hex lines without -o;\n"
    "                     without IDs (or with --all) every sound, newest first\n"
    "  star ID, unstar ID marks a sound, or takes the mark away\n"
    "  show ID [--json]   the sound's name and parameters, as decode prints them\n"
    "  backup [-o FILE]   copies the library now: into FILE (which must not exist),\n"
    "                     or into backups/ beside it, where the newest 7 are kept\n"
    "                     (the first write of each day makes one there too)\n"
    "  repair -o NEW      saves a repaired copy of a damaged library into NEW, a\n"
    "                     new file, its search index rebuilt and both checked; the\n"
    "                     damaged one is only read\n"
    "  check              runs SQLite's check and the search index's on the\n"
    "                     library: exit 0 when it passes, else the finding (exit 1)\n"
    "  merge OTHER        takes in another Pelorin library's sounds, each once,\n"
    "                     with their sightings, stars and notes; OTHER is only read\n"
    "  remake ID [-o FILE]\n"
    "                     makes a randomized, evolved or learned sound again from\n"
    "                     the facts kept with it (seed, draw, morph, date; for an\n"
    "                     evolved one also its parents in the library, amount and\n"
    "                     locks; for a learned one the set it was drawn like,\n"
    "                     closeness and locks) and prints it; exit 1 when the\n"
    "                     bytes are not the kept ones\n"
    "  similar ID [--count K] [--json]\n"
    "                     the K sounds (1-1000, default 10) nearest to sound ID,\n"
    "                     nearest first: id, distance, name (tab-separated). Every\n"
    "                     row counts from 0 to 1 over its range, a list row (a\n"
    "                     waveform, a switch) 1 for each choice; the distance is the\n"
    "                     straight-line one over all of them\n"
    "  duplicates [--json]\n"
    "                     sounds whose 234 values are equal, so that only their\n"
    "                     names differ: one line a sound (id, name), a blank line\n"
    "                     between groups\n"
    "  map -o PICTURE [--size WxH]\n"
    "                     every sound as a point on a PNG map (default 1200x900),\n"
    "                     near where similar sounds lie, coloured by origin, starred\n"
    "                     sounds ringed\n"
    "  tag ID... [--add TAG]... [--remove TAG]...\n"
    "                     adds and takes away tags: free text, trimmed, the same in\n"
    "                     any case; a feature's name is not a tag\n"
    "  tags [--json]      every tag, feature and category with how many sounds have\n"
    "                     it: kind, name, count (tab-separated)\n"
    "  categorize [ID...] [--set CATEGORY] [--json] [--evaluate]\n"
    "                     each sound's category (without IDs: the sounds that have\n"
    "                     none): id, category, and whether it is accepted or only\n"
    "                     suggested, from a name that says it (imported, received\n"
    "                     or opened sounds) or from the 5 nearest categorized\n"
    "                     sounds; --set gives the IDs a category (Bass, Lead, Pad,\n"
    "                     Pluck, Keys, Brass, Strings, FX, Arp, Percussion, Other,\n"
    "                     or a word of your own; \"\" takes it away); --evaluate\n"
    "                     measures the suggestions on your categorized sounds, each\n"
    "                     suggested from all the others\n"
    "  lists [--json]     the lists of sounds: name, count\n"
    "  lists add NAME ID...      appends the sounds (making the list if needed)\n"
    "  lists show NAME [--json]  the list's sound IDs in its order\n"
    "  lists move NAME ID --to N moves a sound to place N (1 = first)\n"
    "  lists remove NAME ID...   takes sounds off the list (not out of the library)\n"
    "  lists export NAME -o FILE [--force]\n"
    "                     the list as one .syx bank, in its order\n"
    "  lists delete NAME  deletes the list, not its sounds\n"
    "\n"
    "--library FILE names the library file; without it PELORIN_LIBRARY, else\n"
    "library.sqlite in the application-data folder ($XDG_DATA_HOME/Pelorin or\n"
    "~/.local/share/Pelorin). The window and this tool may use it at the same time.\n"
    "A library that is damaged (its search index included), write-protected, of\n"
    "an unknown version or on a full disk is only read; a backup is made only of\n"
    "a library that passes the checks. Commands that only read (list, show,\n"
    "export, similar, duplicates, map, check) leave the file as it is. similar,\n"
    "duplicates and map answer from the healthy sounds and say on standard error\n"
    "how many damaged ones they left out. A sound whose stored bytes are damaged is named on\n"
    "standard error and left out of show and export (exit 1).\n";

// `pelorin-cli library ...`: the arguments after "library"; returns the exit
// status. A mistake in the arguments throws UsageError (CliArgs.h), which
// main reports.
int RunLibrary(const std::vector<std::string>& args);

// Keeps sounds in the library at `libraryPath` (--library), or in the
// default one (PELORIN_LIBRARY, else the application-data folder), all in
// one transaction: for `randomize --keep` and `receive --keep`. False with a
// one-line reason when nothing was kept.
bool KeepSounds(const std::optional<std::string>& libraryPath, const std::vector<NewSound>& sounds, std::string& error);

// The set `randomize --like` learns from (LikeSource, below). False with a
// one-line reason (a library that does not open, an unknown id, damaged
// bytes) when it cannot be read whole.
struct LikeSet {
    // Library ids, in 64 bits like an SQLite rowid, so that an id need not be narrowed on its way
    // from the database. They are kept beside the sounds so that a caller can still tell which
    // library entries the set came from after it has been read.
    std::vector<std::int64_t> ids;
    // The sounds themselves, held in the set by value and not as pointers or references into a
    // library. The set owns this vector, so it goes when the `LikeSet` goes.
    std::vector<Sound> sounds;
};
// Which sounds of the library a set is: `ids` as given, or every starred
// sound, every sound with a tag (a tag, a feature or a category), or a list's
// sounds in its order.
struct LikeSource {
    // Empty by default. Together with the defaults below, a fresh `LikeSource` picks out nothing:
    // no ids, not the starred sounds, no tag and no list. A caller therefore has to fill in a
    // field before the source means a set. Where ids are given, their order is the caller's.
    std::vector<std::int64_t> ids;
    // Needs its initializer: a plain bool in a local `LikeSource` would otherwise hold an
    // indeterminate value, and a caller that sets only `tag` or `list` could ask for the starred
    // sounds by accident.
    bool starred = false;
    // Optional and not a plain string, so that "no tag asked for" stays apart from a tag whose
    // text is empty. One word covers all three kinds: "Bass" can be given here although it is a
    // category and was not added with `tag --add`.
    std::optional<std::string> tag;
    // The name of a list, as `lists add NAME` made it. The order is the list's own and not newest
    // first, so `lists move` changes the order of the set without changing which sounds are in it.
    std::optional<std::string> list;
};
// Look at the result before using `set`. A false return means that the set could not be read
// whole, so whatever `set` holds then must not be taken for the sounds that were asked for; one
// unknown id among many is enough for that. `source` is only read, and both `set` and `error`
// belong to the caller. The failure comes back as text and not as an exit status, which leaves the
// caller to choose how to report it.
bool ReadLikeSet(const std::optional<std::string>& libraryPath, const LikeSource& source, LikeSet& set,
                 std::string& error);
