#pragma once

#include <cstdint>

// One row of a patch's parameter table. The texts are program constants; the
// value pointer points into the patch that owns the row.
struct PatchParam {
    const char* name = "";
    const char* description = "";
    std::int32_t* value = nullptr;
    std::int32_t bitWidth = 0;
    std::int32_t shift = 0;
    std::int32_t minValue = 0;
    std::int32_t maxValue = 0;
    std::int32_t centre = 0;
    bool centred = false;
};
