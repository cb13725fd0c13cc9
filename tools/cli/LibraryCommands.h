#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SoundLibrary.h"

// What `pelorin-cli library --help` says after the usage line.
inline constexpr const char* kLibraryDetails =
    "\n"
    "The sounds the window and this tool have kept, each once with every time it\n"
    "was seen and where it came from.\n"
    "\n"
    "  list [--starred] [--search TEXT] [--json]\n"
    "                     newest first, one line a sound: id, time, star, origin,\n"
    "                     name, note (tab-separated); --search looks in the name and\n"
    "                     the note, in any case; --json prints one JSON array\n"
    "  import FILE...     keeps every sound in the files (.syx or hex lines); what is\n"
    "                     not a sound is reported with its byte offset and skipped\n"
    "                     (exit 1)\n"
    "  export [ID... | --starred | --all] [-o FILE [--force]]\n"
    "                     the sounds as one .syx file, or as hex lines without -o;\n"
    "                     without IDs (or with --all) every sound, newest first\n"
    "  star ID, unstar ID marks a sound, or takes the mark away\n"
    "  show ID [--json]   the sound's name and parameters, as decode prints them\n"
    "\n"
    "--library FILE names the library file; without it PELORIN_LIBRARY, else\n"
    "library.sqlite in the application-data folder ($XDG_DATA_HOME/Pelorin or\n"
    "~/.local/share/Pelorin). The window and this tool may use it at the same time.\n";

// `pelorin-cli library ...`: the arguments after "library"; returns the exit
// status. A mistake in the arguments throws UsageError (CliArgs.h), which
// main reports.
int RunLibrary(const std::vector<std::string>& args);

// Keeps sounds in the library at `libraryPath` (--library), or in the
// default one (PELORIN_LIBRARY, else the application-data folder), all in
// one transaction: for `randomize --keep` and `receive --keep`. False with a
// one-line reason when nothing was kept.
bool KeepSounds(const std::optional<std::string>& libraryPath, const std::vector<NewSound>& sounds, std::string& error);
