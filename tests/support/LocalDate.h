#pragma once

// The local date as a sound's name starts with it ("yy/mm/dd"), to check names
// drawn without a date text against the clock around the draw.

#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>

inline std::string LocalDateText(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%y/%m/%d");
    return text.str();
}
