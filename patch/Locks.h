// Locks: the rows that Randomize and Vary leave as they are, and the list
// syntax the command line and the tests write them in.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "ParamTable.h"

namespace nl3 {

// Row i is locked when bit i is set.
using Locks = std::bitset<kParamCount>;

struct LockList {
    Locks locks;
    std::string error;  // empty when the whole list was read
};

// Reads a comma list whose items are row numbers (0..233, as `pelorin-cli
// decode` numbers them), ranges of rows ("11-15", both ends locked) and
// section names ("amp-env", any case). Blanks around an item are ignored;
// items may overlap. On a mistake `error` names the first wrong item by its
// place and text and says what is wrong, and `locks` is empty.
LockList ParseLockList(std::string_view text);

// The locks in that syntax, runs written as ranges ("0-10,14,20-22"); empty
// when nothing is locked. ParseLockList reads it back.
std::string FormatLockList(const Locks& locks);

}  // namespace nl3
