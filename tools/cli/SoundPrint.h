#pragma once

#include <string>
#include <vector>

// How pelorin-cli prints a sound: `decode` and `library show` alike.

// A JSON string literal of `text`, quotes included: UTF-8 as it is, any
// other byte escaped, so the result is valid JSON whatever the bytes.
std::string JsonString(const std::string& text);

// The name and every parameter of a checked 261-byte sound on standard
// output: "name<TAB>NAME" and one "INDEX<TAB>LABEL<TAB>VALUE" line a
// parameter, or with `json` one JSON object on one line.
void PrintSound(const std::vector<unsigned char>& message, bool json);
