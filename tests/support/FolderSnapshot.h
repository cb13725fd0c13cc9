#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// What a folder holds, to see that a command changed nothing but what it
// should: each entry's kind and mode, and a file's contents or a link's
// target. Entries named in `ignore` are left out.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder,
                                                         std::initializer_list<std::string> ignore = {}) {
    std::map<std::string, std::string> entries;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(ignore.begin(), ignore.end(), name) != ignore.end()) continue;
        struct stat st{};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + ":";
        if (S_ISLNK(st.st_mode)) {
            what += std::filesystem::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            what.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries[name] = what;
    }
    return entries;
}
