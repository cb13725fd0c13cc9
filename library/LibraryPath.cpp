/*
 * Builds the paths of the library and its neighbours from environment variables, read afresh on
 * each call. It only puts strings together: no folder is created or looked for here. An empty
 * variable counts as an unset one, so both fall through to the default.
 */
#include "LibraryPath.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Qt takes $HOME, cleaned, and the root folder when it is empty.
std::string HomeFolder() {
    const std::string home = Environment("HOME");
    if (home.empty()) return "/";
    // HOME "/home/a//b/" normalizes to "/home/a/b/", which keeps its last slash; the next line
    // drops it. The size test leaves a bare "/" whole.
    std::string clean = std::filesystem::path(home).lexically_normal().string();
    if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

}  // namespace

std::string AppDataFolder() {
    std::string data = Environment("XDG_DATA_HOME");
    if (data.empty()) data = HomeFolder() + "/.local/share";
    return data + "/Pelorin";
}

std::string CheckRecordFolder() {
    std::string cache = Environment("XDG_CACHE_HOME");
    if (cache.empty()) cache = HomeFolder() + "/.cache";
    return cache + "/Pelorin/checks";
}

std::string StandardLibraryPath() {
    return AppDataFolder() + "/library.sqlite";
}

std::string DefaultLibraryPath() {
    const std::string chosen = Environment("PELORIN_LIBRARY");
    return chosen.empty() ? StandardLibraryPath() : chosen;
}

std::vector<ProtectedFile> LibraryFiles(const std::string& path) {
    // The suffixes follow the whole file name, extension included, as SQLite names these files:
    // "a.sqlite" gives "a.sqlite-wal".
    return {{path, "the sound library"},
            {path + "-wal", "the sound library's write-ahead log"},
            {path + "-shm", "the sound library's shared-memory index"},
            {path + "-journal", "the sound library's journal"}};
}
