#pragma once

// What the library's tests share: a folder of their own, and valid sounds
// under any name.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>
#include <stdexcept>
#include <string>

#include "GoldenRandomize.h"
#include "HexBytes.h"
#include "NL3Patch.h"
#include "Process.h"
#include "SoundLibrary.h"


// A valid sound named `name` (up to 16 characters, blank-padded): the data of
// one of the golden sounds, which the name does not touch (it is outside
// the checksum).
inline Bytes SoundNamed(const std::string& name, std::size_t variant = 0) {
    Bytes message = FromHex(golden::kRandomizeCases[variant % std::size(golden::kRandomizeCases)].message);
    for (std::size_t i = 0; i < NL3Patch::kNameLength; ++i)
        message[NL3Patch::kNameOffset + i] = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
    return message;
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file directly, as another program (or an older Pelorin) would.
inline void RawSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // A window's library may be checking the file on a thread of its own
    // (the search index's check holds the write lock): wait, as pelorin-cli does.
    sqlite3_busy_timeout(db, 10000);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

inline std::int64_t RawNumber(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// The first column of every row of `sql` on the file, read as it stands
// without leaving anything beside it.
inline std::vector<std::int64_t> Column(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::vector<std::int64_t> values;
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) values.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return values;
}

// The library at `path`, or the test stops with why not.
inline std::unique_ptr<SoundLibrary> OpenOrDie(const std::string& path) {
    auto opened = SoundLibrary::Open(path);
    if (!opened) throw std::runtime_error(opened.error().message);
    return std::move(*opened);
}

// What SQLite's full check says of the file, read without touching it.
inline std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    const std::string result = s != nullptr && sqlite3_step(s) == SQLITE_ROW
                                   ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                   : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

// Flips bits in the cell contents of the search index's data pages (found
// through dbstat), away from the page headers: the b-tree stays whole, so
// SQLite's check still passes, while what the index says changes.
inline void DamageIndex(const std::string& path, unsigned seed) {
    const std::vector<std::int64_t> pages = Column(path, "SELECT pageno FROM dbstat WHERE name = 'sound_text_data'");
    const std::int64_t pageSize = Column(path, "PRAGMA page_size").at(0);
    ASSERT_FALSE(pages.empty());
    Bytes file = ReadBytes(path);
    std::mt19937 random(seed);
    for (int flip = 0; flip < 8; ++flip) {
        const auto page = pages[random() % pages.size()];
        // The last quarter of a page holds cell contents, not headers or pointers.
        const auto within = static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(pageSize / 4));
        const auto offset = (page - 1) * pageSize + pageSize - 1 - within;
        file.at(static_cast<std::size_t>(offset)) ^= static_cast<unsigned char>(1u << (random() % 8));
    }
    WriteBytes(path, file);
}
