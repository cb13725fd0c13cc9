#pragma once

// SoundLibrary::Shielded, for the library's methods in files of their own.

#include "SoundLibrary.h"
#include "Sqlite.h"

template <class F>
auto SoundLibrary::Shielded(const char* what, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SqlFailure& f) {
        return Fault(what, f);
    }
}
