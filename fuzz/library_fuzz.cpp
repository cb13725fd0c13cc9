// Any bytes as the library file. Opening it, listing, showing, exporting,
// storing and saving a repaired copy must never fault: each gives its
// value or a one-line reason, a sound that is given is a sound, a search
// answers only sounds that match it (or fails), and a file that opened
// read-only is never written.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PatchMessage.h"
#include "Sound.h"
#include "SoundLibrary.h"

namespace {

namespace fs = std::filesystem;

void Require(bool holds) {
    if (!holds) std::abort();
}

template <class T>
void RequireReason(const LibraryResult<T>& result) {
    if (!result) Require(!result.error().message.empty() && result.error().message.find('\n') == std::string::npos);
}

// One folder for the whole run, in memory where there is /dev/shm; never
// destroyed, as the handler that removes it at exit still needs it.
const fs::path& Folder() {
    static const fs::path* folder = [] {
        std::string pattern = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                              "pelorin-fuzz-library-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return new fs::path(pattern);
    }();
    return *folder;
}

// libFuzzer ends a run of -runs=N with exit().
void RemoveFolderAtExit() {
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
        return true;
    }();
    (void)registered;
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A valid sound: "Init Patch".
Bytes ValidSound() {
    const Sound::Message message = Sound().ToMessage();
    return Bytes(message.begin(), message.end());
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every row a search gives holds the text in its name or note: a damaged
// search index must never answer with sounds that do not match.
void RequireMatches(SoundLibrary& library, const std::string& text) {
    ListQuery query;
    query.search = text;
    const LibraryResult<std::vector<SoundRow>> rows = library.List(query, nullptr, 50);
    RequireReason(rows);
    if (!rows) return;
    const std::string wanted = Lower(text);
    for (const SoundRow& row : *rows)
        Require(Lower(row.name).find(wanted) != std::string::npos || Lower(row.note).find(wanted) != std::string::npos);
}

// Searches of text the file may hold: fixed ones, and a part of the first
// listed name (which the search index has, if it is whole).
std::vector<std::string> Searches(const std::vector<std::string>& names) {
    std::vector<std::string> texts = {"pad", "rnd", "a b"};
    for (const std::string& name : names)
        if (name.size() >= 4 && std::all_of(name.begin(), name.end(), [](char c) {
                return c >= 0x20 && c <= 0x7E && c != '%' && c != '_';
            })) {
            texts.push_back(name.substr(1, 3));
            break;
        }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = Folder();
    RemoveFolderAtExit();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path(), ec);
    const std::string path = (folder / "library.sqlite").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(path);
    RequireReason(opened);
    if (!opened) return 0;
    SoundLibrary& library = **opened;
    library.SetClock([] { return LibraryTime(std::chrono::milliseconds(1'700'000'000'000)); });
    const bool readOnly = library.IsReadOnly();
    const Bytes before = ReadAll(path);

    std::vector<SoundId> ids;
    std::vector<std::string> names;
    for (const SortColumn sort : {SortColumn::Time, SortColumn::Name, SortColumn::Note}) {
        ListQuery query;
        query.sort = sort;
        query.search = sort == SortColumn::Note ? "a" : "";
        const LibraryResult<std::vector<SoundRow>> rows = library.List(query, nullptr, 20);
        RequireReason(rows);
        if (!rows) continue;
        if (!rows->empty()) RequireReason(library.List(query, &rows->back(), 20));
        for (const SoundRow& row : *rows) {
            const LibraryResult<LibrarySound> sound = library.Get(row.id);
            RequireReason(sound);
            if (sound) Require(CheckPatchMessage(sound->message.data(), sound->message.size()).status == PatchCheck::Ok);
            if (sort == SortColumn::Time) ids.push_back(row.id);
            names.push_back(row.name);
            RequireReason(library.Sightings(row.id));
        }
    }
    RequireReason(library.Count({}));
    RequireReason(library.StarredIds());
    RequireReason(library.RecentlySeen(10));
    if (!ids.empty()) RequireReason(library.ExportSyx(ids, (folder / "out.syx").string()));
    const LibraryResult<std::int64_t> repaired = library.SaveRepairedCopy((folder / "repaired.sqlite").string());
    RequireReason(repaired);

    for (const std::string& text : Searches(names)) RequireMatches(library, text);

    const LibraryResult<Stored> stored = library.Store(ValidSound(), Origin::Received());
    RequireReason(stored);
    // After the check before that write the search index, where it passed,
    // answers searches.
    for (const std::string& text : Searches(names)) RequireMatches(library, text);
    if (readOnly) Require(!stored && ReadAll(path) == before);
    if (!ids.empty()) RequireReason(library.SetStarred(ids.front(), true));
    return 0;
}
