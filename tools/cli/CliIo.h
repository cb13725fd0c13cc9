#pragma once

#include <span>
#include <string>
#include <vector>

#include "SysExText.h"

// Files and streams read at most this much: a file of sounds is far smaller,
// and a stream that never ends (/dev/zero, a pipe) must not grow for ever.
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// The sounds in what a patch file holds: raw SysEx when it starts with F0,
// else the hex lines this tool prints. Every byte must belong to a sound; the
// first fault (a stray byte, a message without its F7, one that is not a
// sound) makes it false, with a one-line reason that says where: the byte
// offset, or the line and column of hex text.
bool ParsePatchData(std::span<const unsigned char> content, std::vector<Bytes>& messages, std::string& error);

// ParsePatchData on the contents of FILE ("-" reads stdin). False, with one
// line naming the file, when it cannot be read, is larger than
// kMaxInputBytes, or is not all sounds.
bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error);

// With an output path: the raw bytes of every message, one after another (a
// .syx file). Without: one line per message of uppercase hex bytes separated
// by single spaces, on stdout.
bool WriteMessages(const std::vector<Bytes>& messages, const std::string& outPath, std::string& error);
