// Reading the sounds out of a file of any size as it streams by: every
// message is judged, the sounds are handed on one at a time, and whatever is
// not a sound is reported with its byte offset in the file, so that one bad
// spot costs no good sound. The window's Open and the library's Import read
// files this way; memory stays at one chunk and one message, whatever the
// size of the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FileIo.h"
#include "Sound.h"

enum class SoundFormat {
    Raw,      // SysEx bytes (.syx), maybe with stray bytes between messages
    Hex,      // the hex lines pelorin-cli prints
    Neither,  // anything else: a picture, a text, a program
};

// How much of a file's start DetectFormat looks at.
inline constexpr std::size_t kDetectBytes = 4096;

// What the start of a file says it holds: raw SysEx when it begins with F0,
// or when after some stray bytes an F0 begins what looks like a message;
// hex text when its first word is hex digits (or it is blank); else Neither.
SoundFormat DetectFormat(std::span<const unsigned char> start);

struct ScanSkip {
    std::uint64_t offset = 0;  // in the file, of the first byte skipped
    std::string reason;        // e.g. "message 3: checksum failed: expected 0x4D, found 0x4C"
};

// A sound found at `offset` (of its F0, or of the F0's first hex digit).
// Returning false stops the scan.
using OnSound = std::function<bool(std::uint64_t offset, const Sound::Message& message)>;

// The stream's state between chunks. Feed it the file's bytes in order,
// then Finish().
class SoundScanner {
public:
    // At most this many skips are kept; the rest are only counted.
    static constexpr std::size_t kKeptSkips = 1000;

    // `format`: known already (reading again from an offset), else detected
    // from the first kDetectBytes. `base`: the file offset of the first byte fed.
    explicit SoundScanner(OnSound onSound, std::optional<SoundFormat> format = std::nullopt, std::uint64_t base = 0);

    void Feed(std::span<const unsigned char> bytes);
    void Finish();

    bool Stopped() const { return m_stopped; }
    // Nothing until it is known.
    std::optional<SoundFormat> Format() const { return m_format; }
    std::size_t Sounds() const { return m_sounds; }
    const std::vector<ScanSkip>& Skipped() const { return m_skipped; }
    std::size_t MoreSkipped() const { return m_moreSkipped; }

private:
    void Detect();
    void FeedKnown(std::span<const unsigned char> bytes);
    void Text(unsigned char c);
    void Byte(unsigned char b, std::uint64_t offset);
    void EndMessage();
    void EndStray();
    void EndRun();
    void Skip(std::uint64_t offset, std::string reason);

    OnSound m_onSound;
    std::optional<SoundFormat> m_format;
    std::vector<unsigned char> m_start;  // held until the format is known
    std::uint64_t m_offset = 0;          // of the next byte fed
    bool m_stopped = false;

    // SysEx
    std::size_t m_number = 0;  // complete messages so far, sounds or not
    bool m_inMessage = false;
    std::uint64_t m_messageStart = 0;
    std::size_t m_messageLength = 0;
    Sound::Message m_message{};  // its first bytes: a longer one is no sound anyway
    bool m_inStray = false;
    std::uint64_t m_strayStart = 0;
    std::size_t m_strayCount = 0;

    // Hex text
    std::size_t m_line = 1, m_column = 1;
    int m_high = -1;  // the first digit of a byte, until its second comes
    std::uint64_t m_highOffset = 0;
    std::size_t m_runDigits = 0;
    std::uint64_t m_runOffset = 0;
    std::size_t m_runLine = 1, m_runColumn = 1;
    bool m_badRun = false;  // skipping to the next blank after a fault

    std::size_t m_sounds = 0;
    std::vector<ScanSkip> m_skipped;
    std::size_t m_moreSkipped = 0;
};

// Progress and Cancel for a scan run off the window's thread.
struct ScanControl {
    // Bytes read so far and the file's size (0 for a FIFO or standard input).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Set from any thread; the scan ends within one chunk or one wait.
    const std::atomic<bool>* cancel = nullptr;
};

struct ScanReport {
    // Why the file was not read to its end (cannot be opened, is not a file
    // of sounds, cancelled); the sounds handed on before that stand.
    std::optional<ReadError> fault;
    std::optional<SoundFormat> format;
    std::size_t sounds = 0;
    std::vector<ScanSkip> skipped;  // in the order found, at most SoundScanner::kKeptSkips
    std::size_t moreSkipped = 0;    // skips beyond those
    bool stopped = false;           // onSound asked to stop
};

// Reads the file at `path` (InputFile's rules: a regular file, a FIFO with a
// writer, "-" for standard input) and hands on every sound in it.
ScanReport ScanSoundFile(const std::string& path, const ScanControl& control, const OnSound& onSound);

// A file's sounds as a chooser lists them, without holding the sounds of a
// file that can be read again.
struct SoundListing {
    struct Entry {
        std::uint64_t offset = 0;
        std::string name;  // as Sound::Name() gives it
    };
    std::string path;
    std::vector<Entry> entries;
    // A FIFO or standard input cannot be read twice: their sounds are kept
    // here, one for each entry. Empty for a regular file.
    std::vector<Sound::Message> kept;
    ScanReport report;  // report.sounds == entries.size()
};

SoundListing ListSoundFile(const std::string& path, const ScanControl& control = {});

// The sound of listing.entries[index], read again from its file (or from
// `kept`) and judged again: nothing, with `error`, when the file changed.
std::optional<Sound> LoadListedSound(const SoundListing& listing, std::size_t index, ReadError& error);
