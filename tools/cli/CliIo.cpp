#include "CliIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "PatchMessage.h"

bool ReadInput(const std::string& path, Bytes& bytes, std::string& error) {
    bytes.clear();
    if (path == "-") {
        std::cin >> std::noskipws;
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::vector<Bytes> SplitSysEx(const Bytes& bytes) {
    std::vector<Bytes> blocks;
    Bytes current;
    bool inside = false;
    for (const unsigned char b : bytes) {
        if (b == 0xF0) {
            // A new start abandons an unterminated block.
            current.assign(1, b);
            inside = true;
        } else if (inside) {
            current.push_back(b);
            if (b == 0xF7) {
                blocks.push_back(std::move(current));
                current.clear();
                inside = false;
            }
        }
    }
    return blocks;
}

namespace {

int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The tool's own text output ("F0 33 7F ...", one message a line) reads back
// as bytes, so that commands can be piped into each other.
bool ParseHexText(const Bytes& text, Bytes& bytes) {
    Bytes parsed;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || HexDigit(c) < 0 || HexDigit(text[i + 1]) < 0) return false;
        parsed.push_back(static_cast<unsigned char>(HexDigit(c) * 16 + HexDigit(text[i + 1])));
        i += 2;
    }
    bytes = std::move(parsed);
    return true;
}

}  // namespace

bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error) {
    Bytes bytes;
    if (!ReadInput(path, bytes, error)) return false;
    const std::string source = path == "-" ? std::string("standard input") : path;
    if (std::find(bytes.begin(), bytes.end(), 0xF0) == bytes.end()) ParseHexText(Bytes(bytes), bytes);
    std::vector<Bytes> blocks = SplitSysEx(bytes);
    if (blocks.empty()) {
        error = source + ": no complete SysEx message (F0 ... F7)";
        return false;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const PatchCheckResult check = CheckPatchMessage(blocks[i].data(), blocks[i].size());
        if (check.status != PatchCheck::Ok) {
            const std::string which = blocks.size() == 1 ? std::string()
                                                         : "message " + std::to_string(i + 1) + " of " +
                                                               std::to_string(blocks.size()) + ": ";
            error = source + ": " + which + Describe(check, blocks[i].size());
            return false;
        }
    }
    messages = std::move(blocks);
    return true;
}

std::string HexLine(const unsigned char* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0) line.push_back(' ');
        line.push_back(kDigits[data[i] >> 4]);
        line.push_back(kDigits[data[i] & 0x0F]);
    }
    return line;
}

bool WriteMessages(const std::vector<Bytes>& messages, const std::string& outPath, std::string& error) {
    if (outPath.empty()) {
        for (const Bytes& m : messages) std::cout << HexLine(m.data(), m.size()) << '\n';
        std::cout.flush();
        if (!std::cout) {
            error = "cannot write to standard output";
            return false;
        }
        return true;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + outPath + ": " + std::strerror(errno);
        return false;
    }
    for (const Bytes& m : messages)
        out.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
    out.close();
    if (!out) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}
