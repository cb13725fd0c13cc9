#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "LibraryPath.h"
#include "SoundFile.h"

// Where the tool's messages go, from -o and --force.
struct OutputTarget {
    std::optional<std::string> path;  // -o; none: hex lines on standard output
    bool force = false;               // --force: an existing regular file is replaced
    // The library the command has open (--keep, library ...): never written
    // over, nor is the default one.
    std::optional<std::string> library;

    // The options for WriteFileBytes: without --force an existing file stays.
    WriteOptions Options() const;
};

// With an output path: the raw bytes of every message, one after another (a
// .syx file; "-" sends them to standard output). Without: one line per
// message of uppercase hex bytes separated by single spaces, on stdout.
bool WriteMessages(const std::vector<Bytes>& messages, const OutputTarget& output, std::string& error);

// Takes -o FILE and --force from the arguments; --force alone is a mistake.
OutputTarget TakeOutput(Args& args);
