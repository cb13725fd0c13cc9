// Reading and writing the files the programs are given by path: what kind
// of thing is at the path decides how it is opened, so that a FIFO never
// hangs a program, a device or a symlink is never replaced by a file, and
// a file that must not be written (the open library) is refused.
// Pure POSIX; no Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// "-" for standard input or output, as the tools take it.
inline constexpr const char* kStandardStream = "-";

// --- Reading -----------------------------------------------------------------

enum class ReadFault {
    None,
    EmptyPath,   // "" names nothing
    Folder,      // a directory
    NotAFile,    // a device or a socket
    NoWriter,    // a FIFO that no program has open for writing
    CannotOpen,  // reason: the system's words
    CannotRead,  // reason: the system's words
    TooLarge,    // more than a reader takes whole (ReadWholeFile)
    NotSounds,   // neither raw SysEx nor hex text
    Cancelled,   // the caller's cancel flag was set
};

struct ReadError {
    ReadFault fault = ReadFault::None;
    std::string path;    // as given; "-" is standard input
    std::string reason;  // the system's words, when it gave any

    // What is wrong, without the path: "is a directory, not a file of sounds".
    std::string Reason() const;
    // The path (or "standard input") and Reason(): one line for the user.
    std::string Message() const;
};

// The path as messages name it: "standard input" for "-".
std::string SourceName(const std::string& path);

// A file open for reading: a regular file, a FIFO that a program writes
// into, or standard input. A FIFO is opened without blocking and read with
// waits that look at the cancel flag, so a silent writer can be given up on.
class InputFile {
public:
    // Refuses folders, devices, sockets and a FIFO without a writer.
    static std::optional<InputFile> Open(const std::string& path, ReadError& error);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Up to buffer.size() bytes; 0 at the end. Nothing (with `error`) on a
    // read error, or when `cancel` was set while it waited.
    std::optional<std::size_t> Read(std::span<unsigned char> buffer, ReadError& error,
                                    const std::atomic<bool>* cancel = nullptr);
    // The size of a regular file; 0 for a FIFO or standard input.
    std::uint64_t Size() const { return m_size; }
    // Only a regular file can be read again from an offset.
    bool Seekable() const { return m_seekable; }
    bool Seek(std::uint64_t offset, ReadError& error);

private:
    InputFile(int fd, std::string path, bool owned, bool seekable, std::uint64_t size, bool pipe);
    int m_fd = -1;
    std::string m_path;
    bool m_owned = false;  // standard input stays open
    bool m_seekable = false;
    std::uint64_t m_size = 0;
    bool m_pipe = false;  // read with O_NONBLOCK and poll
    // What Open read to learn that a FIFO has a writer.
    std::vector<unsigned char> m_peeked;
};

// The whole of what `path` holds ("-": standard input), at most `limit`
// bytes: more is TooLarge.
std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path, std::size_t limit, ReadError& error);

// --- Writing -----------------------------------------------------------------

enum class WriteFault {
    None,
    EmptyPath,   // "" names nothing
    Folder,      // a directory
    Exists,      // a regular file is there and the caller did not allow replacing it
    Protected,   // one of WriteOptions::protectedFiles (the open library)
    NoReader,    // a FIFO that no program is reading
    NotAFile,    // a block device or a socket: never written
    CannotOpen,  // reason: the system's words
    CannotWrite, // reason: the system's words (the disk is full, ...)
};

// A file that a write must never touch, and what it is, for the message:
// {"/home/u/lib.sqlite", "the sound library"}.
struct ProtectedFile {
    std::string path;
    std::string what;
};

struct WriteOptions {
    // False: an existing regular file is refused (Exists), as the tool does
    // without --force. The window's file dialogs ask first and replace.
    bool replaceExisting = true;
    // Appended to the Exists message: how this program's user allows it.
    std::string replaceHint;
    std::vector<ProtectedFile> protectedFiles;
};

struct WriteResult {
    WriteFault fault = WriteFault::None;
    std::string path;    // as given
    std::string reason;  // the system's words; for Protected, what the file is
    std::string hint;    // Exists: WriteOptions::replaceHint

    bool ok() const { return fault == WriteFault::None; }
    explicit operator bool() const { return ok(); }
    // One line for the user: "cannot write out: it is a directory".
    std::string Message() const;
};

// Writes `bytes` to `path`:
// - a regular file (new, or replaced when allowed) is written beside its
//   target under a temporary name, synced and renamed over it, so it is
//   whole or not there, and an existing file keeps its permissions;
// - a symlink is followed to what it names, which is then written as here;
// - a FIFO, a character device, "-" (standard output) and what a path in
//   /proc names (/dev/stdout, /dev/fd/N) are written into as they are; a
//   FIFO nobody reads is refused at once, not waited on.
// A folder, a block device, a socket, "" and the protected files are
// refused, and nothing at the path changes.
WriteResult WriteFileBytes(const std::string& path, std::span<const unsigned char> bytes,
                           const WriteOptions& options = {});

// What WriteFileBytes would refuse at once (an empty path, a folder, an
// existing file not to be replaced, a protected file), without writing: a
// command checks its output before it does its work. A FIFO without a
// reader shows only when it is written.
WriteResult CheckWriteTarget(const std::string& path, const WriteOptions& options = {});
