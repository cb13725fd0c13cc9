#include "SoundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>

#include "PatchMessage.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads up to kMaxInputBytes + 1 bytes, which tells a stream that is too
// long from one that is exactly at the limit, and never holds more.
FileFault ReadStream(std::FILE* file, Bytes& bytes, std::string& reason) {
    constexpr std::size_t kChunk = std::size_t{64} << 10;
    constexpr std::size_t kMost = kMaxInputBytes + 1;
    Bytes data;
    for (;;) {
        const std::size_t want = std::min(kChunk, kMost - data.size());
        if (data.capacity() < data.size() + want) data.reserve(std::min(kMost, std::max(2 * data.capacity(), kChunk)));
        const std::size_t old = data.size();
        data.resize(old + want);
        const std::size_t got = std::fread(data.data() + old, 1, want, file);
        data.resize(old + got);
        if (got < want) {
            if (std::ferror(file)) {
                reason = std::strerror(errno);
                return FileFault::CannotRead;
            }
            break;
        }
        if (data.size() == kMost) return FileFault::TooLarge;
    }
    bytes = std::move(data);
    return FileFault::None;
}

bool ReadInput(const std::string& path, const std::string& source, Bytes& bytes, std::string& error) {
    std::string reason;
    const FileFault fault = path == "-" ? ReadStream(stdin, bytes, reason) : ReadFileBytes(path, bytes, reason);
    switch (fault) {
    case FileFault::None:
        return true;
    case FileFault::Folder:
        error = source + " is a directory, not a file of sounds";
        break;
    case FileFault::CannotOpen:
        error = "cannot open " + source + ": " + reason;
        break;
    case FileFault::CannotRead:
        error = "cannot read " + source + ": " + reason;
        break;
    case FileFault::TooLarge:
        error = source + " holds more than " + std::to_string(kMaxInputBytes >> 20) +
                " MiB, too much for a file of sounds";
        break;
    }
    return false;
}

}  // namespace

FileFault ReadFileBytes(const std::string& path, Bytes& bytes, std::string& reason) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) return FileFault::Folder;
    // A file known to be too large is not read at all.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) > kMaxInputBytes && !ec)
        return FileFault::TooLarge;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return FileFault::CannotOpen;
    }
    return ReadStream(file.get(), bytes, reason);
}

bool ParsePatchData(std::span<const unsigned char> content, std::vector<Bytes>& messages, std::string& error) {
    // A .syx file starts with its first message; anything else is read as text.
    const bool raw = !content.empty() && content.front() == 0xF0;
    const std::string_view text = raw ? std::string_view()
                                      : std::string_view(reinterpret_cast<const char*>(content.data()), content.size());
    Bytes parsed;
    if (!raw) {
        if (const std::optional<HexFault> fault = ParseHex(text, parsed)) {
            error = Where(fault->position) + ": " + fault->problem;
            return false;
        }
    }
    const std::span<const unsigned char> stream = raw ? content : std::span<const unsigned char>(parsed);
    const auto at = [&](std::size_t offset) {
        return raw ? "byte " + std::to_string(offset) : Where(HexBytePosition(text, offset));
    };

    const SysExSplit split = SplitSysEx(stream);
    const std::string message = "message " + std::to_string(split.blocks.size() + 1);
    switch (split.fault) {
    case SysExFault::None:
        break;
    case SysExFault::StrayByte: {
        const unsigned char stray = stream[split.faultOffset];
        error = at(split.faultOffset) + ": " + (raw ? ByteText(stray) : HexByte(stray)) +
                " outside any SysEx message (F0 ... F7)";
        return false;
    }
    case SysExFault::Interrupted:
        error = message + " at " + at(split.blockOffset) + " has no F7: a new message starts at " +
                at(split.faultOffset);
        return false;
    case SysExFault::Unterminated:
        error = message + " at " + at(split.blockOffset) + " has no F7: the input ends after " +
                std::to_string(split.faultOffset - split.blockOffset) + " of its bytes";
        return false;
    }
    if (split.blocks.empty()) {
        error = "no SysEx message (F0 ... F7) in it";
        return false;
    }

    for (std::size_t i = 0; i < split.blocks.size(); ++i) {
        const std::span<const unsigned char> block = stream.subspan(split.blocks[i].offset, split.blocks[i].length);
        const PatchCheckResult check = CheckPatchMessage(block.data(), block.size());
        if (check.status == PatchCheck::Ok) continue;
        error = "message " + std::to_string(i + 1) + " at " + at(split.blocks[i].offset) + ": " +
                Describe(check, block.size());
        if (check.status == PatchCheck::StatusByte)
            error += " (at " + at(split.blocks[i].offset + check.statusByteOffset) + ")";
        // What a foreign message is tells the user where it came from.
        if (check.status == PatchCheck::WrongLength || check.status == PatchCheck::BadHeader) {
            constexpr std::size_t kShown = 8;
            error += "; it begins " + HexLine(block.first(std::min(kShown, block.size()))) +
                     (block.size() > kShown ? " ..." : "");
        }
        return false;
    }
    std::vector<Bytes> found;
    found.reserve(split.blocks.size());
    for (const SysExBlock& b : split.blocks)
        found.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(b.offset),
                           stream.begin() + static_cast<std::ptrdiff_t>(b.offset + b.length));
    messages = std::move(found);
    return true;
}

bool ReadPatchFile(const std::string& path, std::vector<Bytes>& messages, std::string& error) {
    const std::string source = path == "-" ? std::string("standard input") : path;
    Bytes content;
    if (!ReadInput(path, source, content, error)) return false;
    if (!ParsePatchData(content, messages, error)) {
        error = source + ": " + error;
        return false;
    }
    return true;
}

bool WriteSyxFile(const std::string& path, const std::vector<Bytes>& messages, std::string& error) {
    // Written beside the target and renamed over it: a file that is there
    // is whole, and a failed write leaves the old one as it was.
    const std::filesystem::path target(path);
    // The name is drawn so that two writers of one file never share their
    // half-written copy; the later rename wins, with a whole file.
    const std::filesystem::path temporary = target.string() + ".part-" + std::to_string(std::random_device{}());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        for (const Bytes& m : messages)
            out.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "cannot write " + path + ": the disk may be full";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}
