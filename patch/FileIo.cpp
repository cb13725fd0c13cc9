#include "FileIo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// How long a wait on a FIFO sleeps before it looks at the cancel flag again.
constexpr int kPollMs = 100;

// A writer that the reader left gets EPIPE instead of a SIGPIPE that ends
// the whole program (the window, or the tool halfway through its output).
class SigPipeBlocked {
public:
    SigPipeBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
    }
    ~SigPipeBlocked() {
        // A SIGPIPE raised by our own write is taken here, not delivered later.
        if (!m_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigPipeBlocked(const SigPipeBlocked&) = delete;
    SigPipeBlocked& operator=(const SigPipeBlocked&) = delete;

private:
    sigset_t m_old{};
    bool m_wasPending = false;
};

// Writes all of `bytes`, or returns the errno that stopped it.
int WriteAll(int fd, std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

WriteResult Fault(WriteFault fault, const std::string& path, std::string reason = {}) {
    return WriteResult{fault, path, std::move(reason), {}};
}

// Whether `target` and `kept` are one file: the same inode when both exist,
// else the same place once every symlink and ".." is resolved.
bool SameFile(const fs::path& target, const fs::path& kept) {
    struct stat a{}, b{};
    if (::stat(target.c_str(), &a) == 0 && ::stat(kept.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code ec1, ec2;
    const fs::path x = fs::weakly_canonical(fs::absolute(target, ec1), ec1);
    const fs::path y = fs::weakly_canonical(fs::absolute(kept, ec2), ec2);
    return !ec1 && !ec2 && x == y;
}

// A regular file, new or replacing one: written under a name of its own in
// the target's folder (a rename is atomic only within one file system),
// synced, then renamed over the target.
WriteResult ReplaceFile(const std::string& path, const fs::path& target, std::span<const unsigned char> bytes,
                        const struct stat* existing) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    std::random_device random;
    std::string temporary;
    int fd = -1;
    // The name is drawn so that two writers of one file never share a copy.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (folder / ("." + name + ".part-" + std::to_string(random()))).string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return Fault(WriteFault::CannotOpen, path, SystemReason(errno));
    }
    if (fd < 0) return Fault(WriteFault::CannotOpen, path, SystemReason(EEXIST));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fault(WriteFault::CannotWrite, path, SystemReason(error));
    };
    // A replaced file keeps who may read it.
    if (existing != nullptr && ::fchmod(fd, existing->st_mode & 07777) != 0) return fail(errno);
    if (const int error = WriteAll(fd, bytes); error != 0) return fail(error);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Fault(WriteFault::CannotWrite, path, SystemReason(error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Fault(WriteFault::CannotWrite, path, SystemReason(error));
    }
    // The rename itself survives a power cut once the folder is synced.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// A FIFO, a character device, or an open stream's file (/dev/stdout
// redirected to a file, which is written from its start as any program
// writing there does): written into, never replaced.
WriteResult WriteInto(const std::string& path, const fs::path& target, mode_t type,
                      std::span<const unsigned char> bytes) {
    const bool fifo = S_ISFIFO(type);
    // Without a reader, a FIFO's open would wait for ever; O_NONBLOCK makes
    // it fail at once (ENXIO) instead.
    const int fd = ::open(target.c_str(),
                          O_WRONLY | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0) | (S_ISREG(type) ? O_TRUNC : 0));
    if (fd < 0) {
        if (fifo && errno == ENXIO) return Fault(WriteFault::NoReader, path);
        return Fault(WriteFault::CannotOpen, path, SystemReason(errno));
    }
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || (opened.st_mode & S_IFMT) != (type & S_IFMT)) {
        ::close(fd);
        return Fault(WriteFault::CannotOpen, path, "it changed while it was being opened");
    }
    // A slow reader is waited for, as any writer into a pipe waits.
    if (fifo) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = 0;
    {
        const SigPipeBlocked guard;
        error = WriteAll(fd, bytes);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? WriteResult{} : Fault(WriteFault::CannotWrite, path, SystemReason(error));
}

}  // namespace

// --- Reading -----------------------------------------------------------------

std::string SourceName(const std::string& path) { return path == kStandardStream ? "standard input" : path; }

std::string ReadError::Reason() const {
    switch (fault) {
        case ReadFault::None:
            return {};
        case ReadFault::EmptyPath:
            return "is an empty name, not a file";
        case ReadFault::Folder:
            return "is a directory, not a file of sounds";
        case ReadFault::NotAFile:
            return "is a " + reason + ", not a file of sounds";
        case ReadFault::NoWriter:
            return "is a FIFO that no program is writing to";
        case ReadFault::CannotOpen:
            return "cannot be opened: " + reason;
        case ReadFault::CannotRead:
            return "cannot be read: " + reason;
        case ReadFault::TooLarge:
            return "holds more than " + reason + ", too much for a file of sounds";
        case ReadFault::NotSounds:
            return "is not a .syx or hex file";
        case ReadFault::Cancelled:
            return "was not read to the end: cancelled";
    }
    return {};
}

std::string ReadError::Message() const {
    if (fault == ReadFault::EmptyPath) return "an empty name is not a file";
    return SourceName(path) + " " + Reason();
}

InputFile::InputFile(int fd, std::string path, bool owned, bool seekable, std::uint64_t size, bool pipe)
    : m_fd(fd), m_path(std::move(path)), m_owned(owned), m_seekable(seekable), m_size(size), m_pipe(pipe) {}

InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_owned(other.m_owned),
      m_seekable(other.m_seekable),
      m_size(other.m_size),
      m_pipe(other.m_pipe),
      m_peeked(std::move(other.m_peeked)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_owned && m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_owned = other.m_owned;
        m_seekable = other.m_seekable;
        m_size = other.m_size;
        m_pipe = other.m_pipe;
        m_peeked = std::move(other.m_peeked);
    }
    return *this;
}

InputFile::~InputFile() {
    if (m_owned && m_fd >= 0) ::close(m_fd);
}

std::optional<InputFile> InputFile::Open(const std::string& path, ReadError& error) {
    error = ReadError{ReadFault::None, path, {}};
    const auto fail = [&](ReadFault fault, std::string reason = {}) -> std::optional<InputFile> {
        error.fault = fault;
        error.reason = std::move(reason);
        return std::nullopt;
    };
    if (path.empty()) return fail(ReadFault::EmptyPath);
    // Standard input is read as it comes, however it was set up.
    if (path == kStandardStream) return InputFile(STDIN_FILENO, path, false, false, 0, false);

    // Devices and sockets are judged before opening: opening some devices
    // does something of its own (a tape rewinds, a terminal becomes ours).
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return fail(ReadFault::CannotOpen, SystemReason(errno));
    if (S_ISDIR(st.st_mode)) return fail(ReadFault::Folder);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return fail(ReadFault::NotAFile, "device");
    if (S_ISSOCK(st.st_mode)) return fail(ReadFault::NotAFile, "socket");

    // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting
    // for one; for a regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(ReadFault::CannotOpen, SystemReason(errno));
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(ReadFault::CannotOpen, SystemReason(e));
    }
    if (S_ISREG(st.st_mode)) return InputFile(fd, path, true, true, static_cast<std::uint64_t>(st.st_size), false);
    if (!S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return fail(ReadFault::NotAFile, S_ISDIR(st.st_mode) ? "directory" : "special file");
    }
    // A FIFO's writer is counted from its open on, even while that open
    // still waits for a reader: a read that finds none ends at once (0),
    // one that finds a writer with nothing to say yet gets EAGAIN.
    InputFile file(fd, path, true, false, 0, true);
    unsigned char first = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &first, 1);
        if (n == 1) {
            file.m_peeked.push_back(first);
            return file;
        }
        if (n == 0) return fail(ReadFault::NoWriter);
        if (errno == EAGAIN) return file;
        if (errno != EINTR) return fail(ReadFault::CannotRead, SystemReason(errno));
    }
}

std::optional<std::size_t> InputFile::Read(std::span<unsigned char> buffer, ReadError& error,
                                           const std::atomic<bool>* cancel) {
    error = ReadError{ReadFault::None, m_path, {}};
    if (buffer.empty()) return 0;
    if (!m_peeked.empty()) {
        const std::size_t n = std::min(buffer.size(), m_peeked.size());
        std::copy_n(m_peeked.begin(), n, buffer.begin());
        m_peeked.erase(m_peeked.begin(), m_peeked.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            error.fault = ReadFault::Cancelled;
            return std::nullopt;
        }
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (m_pipe && errno == EAGAIN) {
            // The writer is there but quiet: wait for it in steps, so that a
            // cancel is seen within one step.
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, kPollMs);
            continue;
        }
        error.fault = ReadFault::CannotRead;
        error.reason = SystemReason(errno);
        return std::nullopt;
    }
}

bool InputFile::Seek(std::uint64_t offset, ReadError& error) {
    error = ReadError{ReadFault::None, m_path, {}};
    if (m_seekable && ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) return true;
    error.fault = ReadFault::CannotRead;
    error.reason = m_seekable ? SystemReason(errno) : "it cannot be read again";
    return false;
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path, std::size_t limit,
                                                        ReadError& error) {
    std::optional<InputFile> file = InputFile::Open(path, error);
    if (!file) return std::nullopt;
    const std::string limitText = std::to_string(limit >> 20) + " MiB";
    // A file known to be too large is not read at all.
    if (file->Size() > limit) {
        error.fault = ReadFault::TooLarge;
        error.reason = limitText;
        return std::nullopt;
    }
    constexpr std::size_t kChunk = std::size_t{64} << 10;
    std::vector<unsigned char> data;
    data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), limit)));
    // One byte more than the limit tells a stream that is too long from one
    // that is exactly at it, and never more is held.
    for (;;) {
        const std::size_t want = std::min(kChunk, limit + 1 - data.size());
        const std::size_t old = data.size();
        data.resize(old + want);
        const std::optional<std::size_t> got = file->Read(std::span(data).subspan(old), error);
        if (!got) return std::nullopt;
        data.resize(old + *got);
        if (*got == 0) break;
        if (data.size() > limit) {
            error.fault = ReadFault::TooLarge;
            error.reason = limitText;
            return std::nullopt;
        }
    }
    return data;
}

// --- Writing -----------------------------------------------------------------

std::string WriteResult::Message() const {
    const std::string name = path == kStandardStream ? "standard output" : path;
    switch (fault) {
        case WriteFault::None:
            return {};
        case WriteFault::EmptyPath:
            return "an empty name is not a file to write";
        case WriteFault::Folder:
            return "cannot write " + name + ": it is a directory";
        case WriteFault::Exists:
            return name + " already exists" + (hint.empty() ? "" : "; " + hint);
        case WriteFault::Protected:
            return "cannot write " + name + ": it is " + reason + "; writing there would destroy it";
        case WriteFault::NoReader:
            return "cannot write " + name + ": it is a FIFO that no program is reading";
        case WriteFault::NotAFile:
            return "cannot write " + name + ": it is a " + reason + ", not a file";
        case WriteFault::CannotOpen:
        case WriteFault::CannotWrite:
            return "cannot write " + name + ": " + reason;
    }
    return {};
}

namespace {

// What is at a path to write: the end of its symlinks and what is there.
struct Resolved {
    fs::path target;
    bool exists = false;
    // Reached through /proc (/dev/stdout, /dev/fd/N): a stream a program
    // holds open, written into through its own path.
    bool stream = false;
    struct stat st{};
};

// Whether `path` sits in /proc, where a "symlink" to an open file is not a
// path that can be followed by its text ("pipe:[123]").
bool InProc(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
    const std::string text = folder.string();
    return !ec && (text == "/proc" || text.rfind("/proc/", 0) == 0);
}

// Judges `path` for a write; None when it may be written.
WriteResult Resolve(const std::string& path, const WriteOptions& options, Resolved& resolved) {
    if (path.empty()) return Fault(WriteFault::EmptyPath, path);
    // Symlinks are followed by hand: one that names nothing yet leads to the
    // file to create, where the system's resolution would give up.
    fs::path& target = resolved.target;
    target = path;
    for (int hops = 0;; ++hops) {
        if (InProc(target)) {
            if (::stat(path.c_str(), &resolved.st) != 0) return Fault(WriteFault::CannotOpen, path, SystemReason(errno));
            target = path;
            resolved.exists = resolved.stream = true;
            break;
        }
        if (::lstat(target.c_str(), &resolved.st) != 0) {
            if (errno != ENOENT) return Fault(WriteFault::CannotOpen, path, SystemReason(errno));
            break;
        }
        if (!S_ISLNK(resolved.st.st_mode)) {
            resolved.exists = true;
            break;
        }
        if (hops == 40) return Fault(WriteFault::CannotOpen, path, SystemReason(ELOOP));
        std::error_code ec;
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) return Fault(WriteFault::CannotOpen, path, ec.message());
        target = link.is_absolute() ? link : target.parent_path() / link;
    }

    for (const ProtectedFile& kept : options.protectedFiles)
        if (!kept.path.empty() && SameFile(target, kept.path))
            return Fault(WriteFault::Protected, path, kept.what + " (" + kept.path + ")");
    if (!resolved.exists) return {};
    const mode_t mode = resolved.st.st_mode;
    if (S_ISDIR(mode)) return Fault(WriteFault::Folder, path);
    if (S_ISBLK(mode)) return Fault(WriteFault::NotAFile, path, "block device");
    if (S_ISSOCK(mode)) return Fault(WriteFault::NotAFile, path, "socket");
    if (S_ISREG(mode) && !options.replaceExisting && !resolved.stream) {
        WriteResult refused = Fault(WriteFault::Exists, path);
        refused.hint = options.replaceHint;
        return refused;
    }
    return {};
}

}  // namespace

WriteResult CheckWriteTarget(const std::string& path, const WriteOptions& options) {
    if (path == kStandardStream) return {};
    Resolved resolved;
    return Resolve(path, options, resolved);
}

WriteResult WriteFileBytes(const std::string& path, std::span<const unsigned char> bytes,
                           const WriteOptions& options) {
    if (path == kStandardStream) {
        int error = 0;
        {
            const SigPipeBlocked guard;
            error = WriteAll(STDOUT_FILENO, bytes);
        }
        return error == 0 ? WriteResult{} : Fault(WriteFault::CannotWrite, path, SystemReason(error));
    }
    Resolved resolved;
    if (WriteResult refused = Resolve(path, options, resolved); !refused) return refused;
    if (!resolved.exists) return ReplaceFile(path, resolved.target, bytes, nullptr);
    const mode_t mode = resolved.st.st_mode;
    if (resolved.stream || S_ISFIFO(mode) || S_ISCHR(mode)) return WriteInto(path, resolved.target, mode, bytes);
    return ReplaceFile(path, resolved.target, bytes, &resolved.st);
}
