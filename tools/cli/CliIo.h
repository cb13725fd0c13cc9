#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Reads every byte of a file; "-" reads stdin. False with a one-line reason.
bool ReadInput(const std::string& path, Bytes& bytes, std::string& error);

// The complete F0 ... F7 blocks found in a byte stream, in order. Bytes
// outside a block and an unterminated block at the end are skipped.
std::vector<Bytes> SplitSysEx(const Bytes& bytes);

// Reads FILE (raw SysEx, or the hex lines this tool prints) and returns every
// patch message in it, each judged (length,
// header, checksum). False with a one-line reason naming the file, the
// message and what is wrong.
bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error);

// With an output path: the raw bytes of every message, one after another (a
// .syx file). Without: one line per message of uppercase hex bytes separated
// by single spaces, on stdout.
bool WriteMessages(const std::vector<Bytes>& messages, const std::string& outPath, std::string& error);

std::string HexLine(const unsigned char* data, std::size_t length);
