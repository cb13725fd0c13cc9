// Files of sounds: raw SysEx (.syx) or the hex lines pelorin-cli prints.
// Every front end reads and writes them here.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "SysExText.h"

// Files and streams read at most this much: a file of sounds is far smaller,
// and a stream that never ends (/dev/zero, a pipe) must not grow for ever.
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// Why ReadFileBytes gave no bytes.
enum class FileFault {
    None,
    Folder,      // the path names a folder
    CannotOpen,  // reason: the system's words
    CannotRead,  // reason: the system's words
    TooLarge,    // more than kMaxInputBytes
};

// The whole of the file named `path` ("-" is a file of that name here, not
// stdin), never more than kMaxInputBytes. Each front end words the fault
// for its own readers.
FileFault ReadFileBytes(const std::string& path, Bytes& bytes, std::string& reason);

// The sounds in what a patch file holds: raw SysEx when it starts with F0,
// else the hex lines pelorin-cli prints. Every byte must belong to a sound; the
// first fault (a stray byte, a message without its F7, one that is not a
// sound) makes it false, with a one-line reason that says where: the byte
// offset, or the line and column of hex text.
bool ParsePatchData(std::span<const unsigned char> content, std::vector<Bytes>& messages, std::string& error);

// ParsePatchData on the contents of FILE ("-" reads stdin). False, with one
// line naming the file, when it cannot be read, is larger than
// kMaxInputBytes, or is not all sounds.
bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error);

// Writes the messages one after another as a .syx file. The file appears
// whole or not at all; an old one stays until the new one is complete, and
// two programs writing the same file at once each leave a whole one.
bool WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, std::string& error);
