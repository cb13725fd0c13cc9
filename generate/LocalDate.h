#pragma once

#include <ctime>
#include <string>

// The date part of a random sound's name, "YY/MM/DD" in local time.
std::string LocalDateText(std::time_t now);
