// Files of sounds: raw SysEx (.syx) or the hex lines pelorin-cli prints.
// Every front end reads and writes them here.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "FileIo.h"
#include "SysExText.h"

// Files and streams read at most this much: a file of sounds is far smaller,
// and a stream that never ends (/dev/zero, a pipe) must not grow for ever.
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// The sounds in what a patch file holds: raw SysEx or the hex lines
// pelorin-cli prints, told apart by DetectFormat (SoundScan.h); anything else
// is "not a .syx or hex file". Every byte must belong to a sound; the first
// fault (a stray byte, a message without its F7, one that is not a sound)
// makes it false, with a one-line reason that says where: the byte offset,
// or the line and column of hex text. (The window's Open and the library's
// Import take the sounds and skip the rest: ScanSoundFile.)
bool ParsePatchData(std::span<const unsigned char> content, std::vector<Bytes>& messages, std::string& error);

// ParsePatchData on the contents of FILE ("-" reads stdin), opened by
// InputFile's rules (a FIFO without a writer is refused, not waited on).
// False, with one line naming the file, when it cannot be read, is larger
// than kMaxInputBytes, or is not all sounds.
bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error);

// Writes the messages one after another as a .syx file through
// WriteFileBytes (FileIo.h): a regular file appears whole or not at all and
// an old one stays until the new one is complete; a symlink, a FIFO or a
// device is written through; a folder or a protected file is refused.
WriteResult WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, const WriteOptions& options);
// The same with the default options (an existing file is replaced), the
// fault as one line.
bool WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, std::string& error);
