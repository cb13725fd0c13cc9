#pragma once

#include <string>
#include <vector>

#include "SoundFile.h"

// With an output path: the raw bytes of every message, one after another (a
// .syx file). Without: one line per message of uppercase hex bytes separated
// by single spaces, on stdout.
bool WriteMessages(const std::vector<Bytes>& messages, const std::string& outPath, std::string& error);
