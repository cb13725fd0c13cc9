#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Reading the sounds out of a .syx file's bytes for an import: every
// message is judged, and whatever is not a sound is reported with where it
// sits in the file, so an import can say what it skipped and why.

struct SyxSound {
    std::size_t offset = 0;  // of the F0 in the file
    std::vector<unsigned char> message;
};

struct SyxSkip {
    std::size_t offset = 0;  // where the skipped bytes start
    std::string reason;      // e.g. "message 3: checksum failed: expected 0x4D, found 0x4C"
};

struct SyxScan {
    std::vector<SyxSound> sounds;
    std::vector<SyxSkip> skipped;
};

SyxScan ScanSyx(const std::vector<unsigned char>& bytes);
