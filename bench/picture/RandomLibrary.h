#pragma once

// Libraries of many different random sounds for the picture benchmarks,
// made once and kept in the build tree (a million sounds take minutes to
// store): names as the window gives them over a year of dates, one sound in
// 20 with a note, one in 50 starred, origins mixed. A library is written
// under a temporary name and renamed when whole, so a run cut short leaves
// nothing half made to be taken for the cache.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Randomize.h"
#include "SoundLibrary.h"

inline std::string RandomLibrary(std::size_t count) {
    const std::filesystem::path folder = PELORIN_BENCH_DATA;
    const std::filesystem::path path = folder / ("random-" + std::to_string(count) + ".sqlite");
    if (std::filesystem::exists(path)) return path.string();
    std::filesystem::create_directories(folder);
    const std::filesystem::path part = path.string() + ".part";
    std::filesystem::remove(part);
    const auto die = [](const std::string& message) {
        std::fprintf(stderr, "cannot build the benchmark library: %s\n", message.c_str());
        std::exit(1);
    };
    std::fprintf(stderr, "making a library of %zu random sounds in %s (kept for later runs)...\n", count,
                 path.c_str());
    {
        auto opened = SoundLibrary::Open(part.string());
        if (!opened) die(opened.error().message);
        SoundLibrary& library = **opened;
        const LibraryTime start = LibraryTime(std::chrono::milliseconds(1704067200000));  // 2024-01-01
        Generator generator = Generator::Started(1700000000);
        Sound sound;
        std::vector<NewSound> batch;
        for (std::size_t i = 0; i < count; ++i) {
            const int day = static_cast<int>(i * 336 / count);
            char date[16];
            std::snprintf(date, sizeof date, "24/%02d/%02d", 1 + day / 28 % 12, 1 + day % 28);
            sound = Randomize(sound, {{}, {}, date}, generator);
            const Origin origin = i % 7 == 0    ? Origin::Received()
                                  : i % 11 == 0 ? Origin::ImportedFrom("/home/me/banks/bank.syx")
                                                : Origin::Randomized(1700000000 + day * 86400,
                                                                     static_cast<std::int64_t>(i % 300), MorphSwitches{},
                                                                     date);
            batch.push_back({MessageBytes(sound), origin,
                             start + std::chrono::milliseconds(31536000000LL * static_cast<std::int64_t>(i) /
                                                               static_cast<std::int64_t>(count))});
            if (batch.size() == 20000 || i + 1 == count) {
                if (auto s = library.StoreAll(batch); !s) die(s.error().message);
                batch.clear();
            }
        }
    }
    // Notes and stars in one statement each: one at a time through the
    // library would be a transaction each.
    sqlite3* db = nullptr;
    if (sqlite3_open(part.c_str(), &db) != SQLITE_OK) die("cannot reopen the library");
    char* error = nullptr;
    if (sqlite3_exec(db,
                     "UPDATE sound SET note = CASE (id / 20) % 5 WHEN 0 THEN 'warm pad' WHEN 1 THEN 'bass for the live "
                     "set' WHEN 2 THEN 'too loud' WHEN 3 THEN 'Lead: use with delay' ELSE 'strings?' END"
                     " WHERE id % 20 = 1; UPDATE sound SET starred = 1 WHERE id % 50 = 3;",
                     nullptr, nullptr, &error) != SQLITE_OK)
        die(error != nullptr ? error : "cannot write notes");
    sqlite3_close(db);
    std::filesystem::rename(part, path);
    return path.string();
}
