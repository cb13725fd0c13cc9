#pragma once

// What the picture tests share: rows by label, and sounds with chosen values.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "ParamTable.h"
#include "Sound.h"

inline int RowNamed(std::string_view name) {
    for (std::size_t i = 0; i < nl3::kRows.size(); ++i)
        if (name == nl3::kRows[i].name) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << name;
    return 0;
}

// Init Patch's values with the given rows changed.
inline nl3::Values ValuesWith(std::initializer_list<std::pair<std::string_view, int>> rows) {
    nl3::Values values = Sound().Values();
    for (const auto& [name, value] : rows) values[static_cast<std::size_t>(RowNamed(name))] = value;
    return values;
}
