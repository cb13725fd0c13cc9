#pragma once

#include <optional>
#include <string>
#include <utility>

// What a library operation gives back: the value, or what went wrong in
// words the window and the command-line tool show as they are. Nothing
// crosses the library's interface as an exception.

enum class LibraryFailure {
    CannotOpen,  // the file or its folder cannot be opened or created
    Foreign,     // something other than a Pelorin library is at the path
    Damaged,     // the file is a library, but its contents are damaged
    ReadOnly,    // a write to a library opened read-only
    Busy,        // another program held the library longer than the busy timeout
    NotFound,    // no sound with that id
    NotASound,   // bytes that are not a Nord Lead 3 sound
    File,        // reading or writing a .syx file failed
    Storage,     // any other failure of the database (disk full, I/O error)
    BadLabel,    // a tag, category or list name that cannot be kept (empty, a feature's name)
};

struct LibraryError {
    LibraryFailure failure = LibraryFailure::Storage;
    std::string message;
};

template <class T>
class LibraryResult {
public:
    LibraryResult(T value) : m_value(std::move(value)) {}
    LibraryResult(LibraryError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T value_or(T fallback) const { return m_value.value_or(std::move(fallback)); }

    // Only meaningful when !ok().
    const LibraryError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    LibraryError m_error;
};

template <>
class LibraryResult<void> {
public:
    LibraryResult() = default;
    LibraryResult(LibraryError error) : m_error(std::move(error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const LibraryError& error() const { return m_error; }

private:
    LibraryError m_error;
    bool m_ok = true;
};
