/*
 * Finds the sounds in a stream of raw SysEx or hex text without holding the whole of it. Pump
 * reads chunks and feeds them to a SoundScanner, which holds back the start until the format is
 * known, then passes raw bytes, or bytes decoded from hex digits, to one state machine that
 * gathers messages. Good messages go to the callback, and the rest become skip entries. Finish
 * must follow the last Feed, since it settles short input and whatever is still open. Listing and
 * loading a listed sound are built on the same scanner.
 */
#include "SoundScan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "PatchCodec.h"
#include "PatchMessage.h"
#include "SysExText.h"

namespace {

constexpr unsigned char kStart = 0xF0;
constexpr unsigned char kEnd = 0xF7;
// Bytes read at a time: large enough to cost few calls, small enough to
// keep memory flat and to see a cancel quickly.
constexpr std::size_t kChunk = std::size_t{64} << 10;


std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string At(std::size_t line, std::size_t column) { return Where(TextPosition{line, column}) + ": "; }

}  // namespace

SoundFormat DetectFormat(std::span<const unsigned char> start) {
    if (!start.empty() && start.front() == kStart) return SoundFormat::Raw;
    std::size_t i = 0;
    while (i < start.size() && IsBlank(start[i])) ++i;
    if (i == start.size()) return SoundFormat::Hex;  // blank: hex text without a byte
    // The first word must be hex digits throughout: 'F033 7F' passes, 'F0G' stops at G and falls
    // through to the search below. A word cut off by the end of what is seen counts as whole.
    std::size_t j = i;
    while (j < start.size() && HexDigit(start[j]) >= 0) ++j;
    if (j > i && (j == start.size() || IsBlank(start[j]))) return SoundFormat::Hex;
    // Stray bytes before SysEx: some F0 must begin what looks like a
    // message (7-bit bytes up to an F7, or up to the end of what is seen),
    // which a program or a picture rarely shows.
    for (auto f = std::find(start.begin(), start.end(), kStart); f != start.end();
         f = std::find(f + 1, start.end(), kStart)) {
        const auto end = std::find_if(f + 1, start.end(), [](unsigned char b) { return b >= 0x80; });
        // At least one data byte must stand between: F0 33 F7 gives end - f = 2 and passes, F0 F7
        // gives 1 and does not. F0 33 90 fails because 90 is not F7.
        if (end - f >= 2 && (end == start.end() || *end == kEnd)) return SoundFormat::Raw;
    }
    return SoundFormat::Neither;
}

SoundScanner::SoundScanner(OnSound onSound, std::optional<SoundFormat> format, std::uint64_t base)
    : m_onSound(std::move(onSound)), m_format(format), m_offset(base) {}

void SoundScanner::Feed(std::span<const unsigned char> bytes) {
    if (m_stopped || bytes.empty()) return;
    if (!m_format) {
        // Only what is missing from the first 4096 bytes is held. From a first chunk of 65536
        // bytes, 4096 are taken and the other 61440 go on to FeedKnown after Detect has replayed
        // the held ones.
        const std::size_t take = std::min(bytes.size(), kDetectBytes - m_start.size());
        m_start.insert(m_start.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (m_start.size() < kDetectBytes) return;
        Detect();
    }
    FeedKnown(bytes);
}

void SoundScanner::Detect() {
    m_format = DetectFormat(m_start);
    // m_offset has not moved while these bytes were held, so replaying them gives them their true
    // offsets.
    const std::vector<unsigned char> start = std::move(m_start);
    m_start.clear();
    FeedKnown(start);
}

void SoundScanner::FeedKnown(std::span<const unsigned char> bytes) {
    if (*m_format == SoundFormat::Neither) {
        m_offset += bytes.size();
        return;
    }
    for (const unsigned char c : bytes) {
        // The callback can stop the scan in the middle of a chunk.
        if (m_stopped) return;
        if (*m_format == SoundFormat::Raw)
            Byte(c, m_offset);
        else
            Text(c);
        ++m_offset;
    }
}

void SoundScanner::Finish() {
    // Input shorter than kDetectBytes is still held here. Empty input counts as hex text and
    // yields nothing.
    if (!m_format) Detect();
    if (m_stopped || *m_format == SoundFormat::Neither) return;
    if (*m_format == SoundFormat::Hex) EndRun();
    EndStray();
    if (m_inMessage)
        Skip(m_messageStart, "unterminated message: " + Count(m_messageLength, "byte") + " without F7");
    m_inMessage = false;
}

// Hex text, a character at a time: each pair of digits is a byte at the
// offset of its first digit; a word that is not hex is reported and passed.
void SoundScanner::Text(unsigned char c) {
    if (IsBlank(c)) {
        EndRun();
    } else if (m_badRun) {
        // Still the word that was reported.
    } else if (const int digit = HexDigit(c); digit >= 0) {
        // The start of the word is kept for EndRun, which can tell only at the end whether the
        // count is odd.
        if (m_runDigits++ == 0) {
            m_runOffset = m_offset;
            m_runLine = m_line;
            m_runColumn = m_column;
        }
        if (m_high < 0) {
            m_high = digit;
            m_highOffset = m_offset;
        } else {
            // '4' then 'D' gives 4 * 16 + 13 = 77, or 0x4D, at the offset of the '4'.
            Byte(static_cast<unsigned char>(m_high * 16 + digit), m_highOffset);
            m_high = -1;
        }
    } else {
        Skip(m_offset, At(m_line, m_column) + ByteText(c) + " is not a hex digit");
        m_badRun = true;
        m_high = -1;
        // Zero keeps EndRun from reporting the same word again for an odd count. Pairs before the
        // bad character have already gone to Byte: 'F0G' still delivers F0.
        m_runDigits = 0;
    }
    if (c == '\n') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
}

void SoundScanner::EndRun() {
    if (m_runDigits % 2 != 0)
        Skip(m_runOffset, At(m_runLine, m_runColumn) + "odd number of hex digits; the last one is left out");
    m_runDigits = 0;
    m_high = -1;
    m_badRun = false;
}

// A machine with two states: outside a message, bytes are counted as one stray stretch until an
// F0; inside, they are gathered until an F7 or another F0.
void SoundScanner::Byte(unsigned char b, std::uint64_t offset) {
    if (!m_inMessage) {
        if (b == kStart) {
            EndStray();
            m_inMessage = true;
            m_messageStart = offset;
            m_messageLength = 1;
            m_message[0] = b;
            return;
        }
        if (!m_inStray) {
            m_inStray = true;
            m_strayStart = offset;
            m_strayCount = 0;
        }
        ++m_strayCount;
        return;
    }
    // The new F0 both ends the old message and begins the next, so a lost F7 costs one message,
    // not two.
    if (b == kStart) {
        Skip(m_messageStart, "message cut short by a new F0 after " + Count(m_messageLength, "byte"));
        m_messageStart = offset;
        m_messageLength = 1;
        m_message[0] = b;
        return;
    }
    // The length counts on past the end of the buffer, so an overlong message is recognised and
    // described with its true length.
    if (m_messageLength < m_message.size()) m_message[m_messageLength] = b;
    ++m_messageLength;
    if (b == kEnd) EndMessage();
}

void SoundScanner::EndMessage() {
    m_inMessage = false;
    ++m_number;
    // Any length but the exact one is passed as 0: after a shorter message the buffer may still
    // hold bytes of an earlier one, and of a longer one it holds just the beginning.
    const PatchCheckResult check =
        CheckPatchMessage(m_message.data(), m_messageLength == m_message.size() ? m_messageLength : 0);
    if (check.status != PatchCheck::Ok) {
        Skip(m_messageStart, "message " + std::to_string(m_number) + ": " + Describe(check, m_messageLength));
        return;
    }
    ++m_sounds;
    if (m_onSound && !m_onSound(m_messageStart, m_message)) m_stopped = true;
}

void SoundScanner::EndStray() {
    if (!m_inStray) return;
    m_inStray = false;
    Skip(m_strayStart, Count(m_strayCount, "byte") + " outside any SysEx message");
}

void SoundScanner::Skip(std::uint64_t offset, std::string reason) {
    if (m_skipped.size() < kKeptSkips)
        m_skipped.push_back({offset, std::move(reason)});
    else
        ++m_moreSkipped;
}

namespace {

// Reads `file` through `scanner`, chunk by chunk. The fault, if any.
std::optional<ReadError> Pump(InputFile& file, SoundScanner& scanner, const ScanControl& control) {
    std::vector<unsigned char> chunk(kChunk);
    std::uint64_t done = 0;
    for (;;) {
        ReadError error;
        const std::optional<std::size_t> got = file.Read(chunk, error, control.cancel);
        if (!got) return error;
        if (*got == 0) break;
        scanner.Feed(std::span(chunk).first(*got));
        done += *got;
        if (control.progress) control.progress(done, file.Size());
        if (scanner.Stopped()) return std::nullopt;
        // A file found to be no file of sounds is not read further.
        if (scanner.Format() == SoundFormat::Neither) break;
    }
    scanner.Finish();
    return std::nullopt;
}

}  // namespace

ScanReport ScanSoundFile(const std::string& path, const ScanControl& control, const OnSound& onSound) {
    ScanReport report;
    ReadError error;
    std::optional<InputFile> file = InputFile::Open(path, error);
    if (!file) {
        report.fault = error;
        return report;
    }
    SoundScanner scanner(onSound);
    report.fault = Pump(*file, scanner, control);
    report.format = scanner.Format();
    if (!report.fault && report.format == SoundFormat::Neither)
        report.fault = ReadError{ReadFault::NotSounds, path, {}};
    report.sounds = scanner.Sounds();
    report.skipped = scanner.Skipped();
    report.moreSkipped = scanner.MoreSkipped();
    report.stopped = scanner.Stopped();
    return report;
}

SoundListing ListSoundFile(const std::string& path, const ScanControl& control) {
    SoundListing listing;
    listing.path = path;
    // Only a regular file can be read again; what a stream brought is kept.
    std::error_code ec;
    // On an error is_regular_file returns false here instead of throwing, and the sounds are then
    // kept.
    const bool again = path != kStandardStream && std::filesystem::is_regular_file(path, ec);
    listing.report = ScanSoundFile(path, control, [&](std::uint64_t offset, const Sound::Message& message) {
        nl3::NameField name{};
        std::copy_n(message.begin() + nl3::kNameOffset, name.size(), name.begin());
        listing.entries.push_back({offset, nl3::ReadName(name)});
        if (!again) listing.kept.push_back(message);
        return true;
    });
    return listing;
}

std::optional<Sound> LoadListedSound(const SoundListing& listing, std::size_t index, ReadError& error) {
    error = ReadError{ReadFault::None, listing.path, {}};
    if (index >= listing.entries.size()) {
        error.fault = ReadFault::CannotRead;
        error.reason = "it holds no such sound";
        return std::nullopt;
    }
    if (!listing.kept.empty()) return Sound::FromMessage(listing.kept[index].data(), listing.kept[index].size());

    std::optional<InputFile> file = InputFile::Open(listing.path, error);
    if (!file) return std::nullopt;
    const SoundListing::Entry& entry = listing.entries[index];
    if (!file->Seek(entry.offset, error)) return std::nullopt;
    std::optional<Sound> found;
    std::uint64_t foundAt = 0;
    // The known format lets the scanner start at once instead of waiting for 4096 bytes, and the
    // base makes its offsets comparable with entry.offset. The callback ends the scan at the first
    // sound.
    SoundScanner scanner(
        [&](std::uint64_t offset, const Sound::Message& message) {
            found = Sound::FromMessage(message.data(), message.size());
            foundAt = offset;
            return false;
        },
        listing.report.format, entry.offset);
    // A sound is 261 bytes, as hex text about three times that: a few
    // small reads find it.
    std::vector<unsigned char> chunk(4096);
    while (!scanner.Stopped()) {
        const std::optional<std::size_t> got = file->Read(chunk, error);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        scanner.Feed(std::span(chunk).first(*got));
    }
    // If the message at the old offset is gone, the scanner may run on to a later sound. Its
    // offset then differs and it is refused; the name is compared as well.
    if (found && foundAt == entry.offset && found->Name() == entry.name) return found;
    error.fault = ReadFault::CannotRead;
    error.reason = "it changed since it was read";
    return std::nullopt;
}
