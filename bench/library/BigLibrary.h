/*
 * Builds a temporary SQLite library that benchmarks open by its path. BaseSounds draws 64 sounds,
 * NamedSound stamps a dated name on a copy of one, and BigLibrary's constructor stores these in
 * batches, then sets notes and stars by id. Its own connection closes when the constructor ends.
 * The folder goes with the object, so the object must outlive the benchmarks that use Path().
 */
#pragma once

// A library of 100,000 sounds for the benchmarks, made once per run in a
// temporary folder: names as the window gives them ("24/05/17-123 RND") over
// a year of dates, one sound in 20 with a note, one in 50 starred, the
// sightings spread over that year.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NL3Patch.h"
#include "Randomize.h"
#include "SoundLibrary.h"

inline constexpr std::size_t kBigLibrarySounds = 100000;

// A sound of `base`'s data under the name "YY/MM/DD-n RND" (the name is
// outside the checksum, so every such sound is valid and different).
inline Bytes NamedSound(const Bytes& base, int day, int number) {
    Bytes message = base;
    char name[32];
    // Months of 28 days keep each date real: day 100 gives month 1 + 3 and day 1 + 16, so
    // "24/04/17". Padding the number to four places keeps " RND" at one column.
    std::snprintf(name, sizeof name, "24/%02d/%02d-%-4d RND", 1 + day / 28 % 12, 1 + day % 28, number);
    for (std::size_t i = 0; i < NL3Patch::kNameLength; ++i)
        message[NL3Patch::kNameOffset + i] = static_cast<unsigned char>(name[i]);
    return message;
}

// The start value is fixed, so each call gives the same 64 sounds; StoreAgain counts on this to
// rebuild the library's first sound.
inline std::vector<Bytes> BaseSounds() {
    std::vector<Bytes> bases;
    Generator generator = Generator::Started(1700000000);
    Sound sound;
    for (int i = 0; i < 64; ++i) {
        sound = Randomize(sound, {{}, {}, "24/05/17"}, generator);
        bases.push_back(MessageBytes(sound));
    }
    return bases;
}

class BigLibrary {
public:
    BigLibrary() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-bench-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so the pattern must be a writable
        // string.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_folder = pattern;
        m_path = (m_folder / "library.sqlite").string();
        auto opened = SoundLibrary::Open(m_path);
        if (!opened) Die(opened.error().message);
        static constexpr std::array<const char*, 5> kNotes{"warm pad", "bass for the live set", "too loud",
                                                           "Lead: use with delay", "strings?"};
        const std::vector<Bytes> bases = BaseSounds();
        const LibraryTime start = LibraryTime(std::chrono::milliseconds(1704067200000));  // 2024-01-01
        std::vector<NewSound> batch;
        for (std::size_t i = 0; i < kBigLibrarySounds; ++i) {
            // About 298 sounds share a day, so i % 1000 does not repeat within one and no two
            // names are equal.
            const int day = static_cast<int>(i * 336 / kBigLibrarySounds);
            const Origin origin = i % 7 == 0
                                      ? Origin::Received()
                                      : Origin::Randomized(1700000000 + day * 86400, static_cast<std::int64_t>(i % 300),
                                                           MorphSwitches{}, "24/05/17");
            batch.push_back({NamedSound(bases[i % bases.size()], day, static_cast<int>(i % 1000)), origin,
                             start + std::chrono::minutes(5 * i)});
            // Only full batches are stored, so the number of sounds must stay a multiple of
            // 10,000.
            if (batch.size() == 10000) {
                if (auto s = (*opened)->StoreAll(batch); !s) Die(s.error().message);
                batch.clear();
            }
        }
        // Ids are taken to run from 1 in storing order: notes go to 1, 21, 41 and stars to 3, 53,
        // 103.
        for (std::size_t i = 0; i < kBigLibrarySounds; i += 20)
            if (auto s = (*opened)->SetNote(static_cast<SoundId>(i + 1), kNotes[i / 20 % kNotes.size()]); !s)
                Die(s.error().message);
        for (std::size_t i = 0; i < kBigLibrarySounds; i += 50)
            if (auto s = (*opened)->SetStarred(static_cast<SoundId>(i + 3), true); !s) Die(s.error().message);
    }
    ~BigLibrary() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_folder, ec);
    }
    // A copy would remove the same folder a second time, under the other's feet.
    BigLibrary(const BigLibrary&) = delete;
    BigLibrary& operator=(const BigLibrary&) = delete;

    const std::string& Path() const { return m_path; }

private:
    [[noreturn]] static void Die(const std::string& message) {
        std::fprintf(stderr, "cannot build the benchmark library: %s\n", message.c_str());
        std::exit(1);
    }

    std::filesystem::path m_folder;
    std::string m_path;
};
