#pragma once

// What the library's tests share: a folder of their own, and valid sounds
// under any name.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "GoldenRandomize.h"
#include "HexBytes.h"
#include "NL3Patch.h"

// A folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-library-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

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
