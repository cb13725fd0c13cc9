// Files by path: every kind of thing a path can name, written to and read
// from, on a real file system; and the streaming scan of a file of sounds.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FileIo.h"
#include "FolderSnapshot.h"
#include "Sound.h"
#include "SoundFile.h"
#include "SoundScan.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A wait that a broken build would make endless ends here instead.
constexpr auto kBound = 10s;

// The same number gives the same bytes, so the tests call this again to get the expected content
// instead of keeping it. The first row repeats after 100 sounds, as 1 and 101 both give it 1; the
// name is what tells those apart. The scan cases below rely on one message being 261 bytes long.
Bytes SoundBytes(int n) {
    Sound s;
    s.SetName("Sound " + std::to_string(n));
    s.SetValue(0, n % 100);
    const Sound::Message m = s.ToMessage();
    return Bytes(m.begin(), m.end());
}

// Puts the parts one after another with nothing between them, so the offset of a part is the sum
// of the lengths before it.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Takes the characters as bytes, without a terminator or any change of line ends.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Owns a new directory under the system's temporary folder and removes it with its contents when
// the test or the table row is over. Tests can therefore use fixed names inside it without meeting
// each other's files.
class Folder {
public:
    Folder() {
        // mkdtemp writes the generated name over the six X's in place, so the pattern has to be a
        // writable string and has to end in them.
        std::string pattern = (fs::temp_directory_path() / "pelorin-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~Folder() {
        // With an error_code, remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // A copy would be a second owner, and the first of the two to go would delete the directory
    // under the other.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Uses a plain stream and not WriteFileBytes, so that preparing a test does not depend on the code
// being tested. An existing file is emptied first. The stream is a temporary: it is closed at the
// end of the statement, and the bytes are in the file before the function returns.
void WriteRaw(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadRaw(const std::string& path) {
    // A file that cannot be opened reads as empty, so a comparison with expected bytes fails
    // instead of throwing.
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator hands over the raw characters; istream_iterator would skip white space,
    // which is ordinary data in a sound.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a FIFO to its end on a thread of its own.
class FifoReader {
public:
    // Opening a FIFO for reading blocks until a program opens it for writing, so it must not
    // happen on the thread that goes on to write. The path is captured by value, as the thread may
    // outlive the caller's string.
    explicit FifoReader(const std::string& path) {
        m_done = std::async(std::launch::async, [path] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            Bytes got;
            unsigned char buffer[512];
            // read gives 0 once the last writer has closed the FIFO and a negative number on an
            // error; both end the loop. The bytes may arrive in several pieces and are appended in
            // order.
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.insert(got.end(), buffer, buffer + n);
            ::close(fd);
            return got;
        });
    }
    // To be called once: get() moves the bytes out and leaves the future without a state. Nothing
    // is returned when the writer has not closed the FIFO within the bound.
    std::optional<Bytes> Got() {
        if (m_done.wait_for(kBound) != std::future_status::ready) return std::nullopt;
        return m_done.get();
    }

private:
    std::future<Bytes> m_done;
};

// Runs `f` on a thread; nothing when it did not end within the bound.
template <class F>
auto Bounded(F f) -> std::optional<decltype(f())> {
    auto future = std::async(std::launch::async, std::move(f));
    // Returning is no way out of a hang: the destructor of a future from std::async waits for its
    // thread, so the test would hang here after all. The failure is recorded first and then the
    // process is ended.
    if (future.wait_for(kBound) != std::future_status::ready) {
        ADD_FAILURE() << "did not end within the bound";
        std::abort();  // a hung thread cannot be joined
    }
    // This is the only return, so callers may use the result without testing the optional.
    return future.get();
}

}  // namespace

// One table of everything a path to write may name. Each row checks what
// arrived, and that nothing else in the folder changed (no copy left
// behind, no link replaced, no library touched).
TEST(WriteFile, EveryKindOfTarget) {
    const Bytes bytes = Join({SoundBytes(1), SoundBytes(2)});
    const Bytes old = Text("old contents");
    // `setUp` may be empty, for a target that needs nothing prepared. An empty `arrivesAt` or
    // `says` means that this check is left out. `fifoReader` starts a reader on the path before
    // the write.
    struct Case {
        const char* name;
        std::string path;  // in the folder
        std::function<void(Folder&)> setUp;
        WriteOptions options;
        WriteFault fault;
        std::vector<std::string> changed;  // entries that may change (the written file)
        std::string arrivesAt;             // a regular file that must hold `bytes` afterwards
        std::string says;                  // part of the message
        bool fifoReader = false;
    };
    // The first member forbids replacing an existing file, and the text becomes the end of the
    // message: "old.syx already exists; --force replaces it". Rows with default options expect an
    // existing file to be replaced.
    const WriteOptions keep{false, "--force replaces it", {}};
    // A function and not a value, because the protected paths lie in a folder that is made anew
    // for each row, after the table has been built. Each path comes with the words that the
    // message uses for it.
    const auto library = [](const Folder& f) {
        return WriteOptions{true, {}, {{f / "lib.sqlite", "the sound library"}, {f / "lib.sqlite-wal", "its log"},
                                       {f / "lib.sqlite-shm", "its index"}}};
    };
    // For a link, `changed` names what it leads to and not the link itself, so a write that put a
    // regular file in the link's place would fail the comparison of the folder. The chain a, b,
    // sub/c.syx allows a change in "sub" only. The FIFO rows allow none, since the bytes pass
    // through and the node stays. The Protected rows leave their options empty here; the loop
    // fills them in.
    const std::vector<Case> cases = {
        {"a new file", "new.syx", {}, {}, WriteFault::None, {"new.syx"}, "new.syx", ""},
        {"an existing file, replaced", "old.syx", [&](Folder& f) { WriteRaw(f / "old.syx", old); }, {},
         WriteFault::None, {"old.syx"}, "old.syx", ""},
        {"an existing file, kept", "old.syx", [&](Folder& f) { WriteRaw(f / "old.syx", old); }, keep,
         WriteFault::Exists, {}, "", "old.syx already exists; --force replaces it"},
        {"a symlink to a file", "link.syx",
         [&](Folder& f) {
             WriteRaw(f / "target.syx", old);
             fs::create_symlink("target.syx", f / "link.syx");
         },
         {}, WriteFault::None, {"target.syx"}, "target.syx", ""},
        {"a symlink to nothing yet", "link.syx", [&](Folder& f) { fs::create_symlink("made.syx", f / "link.syx"); },
         {}, WriteFault::None, {"made.syx"}, "made.syx", ""},
        {"a chain of symlinks into a subfolder", "a",
         [&](Folder& f) {
             fs::create_directory(f / "sub");
             fs::create_symlink("b", f / "a");
             fs::create_symlink("sub/c.syx", f / "b");
         },
         {}, WriteFault::None, {"sub"}, "sub/c.syx", ""},
        {"a FIFO with a reader", "fifo", [&](Folder& f) { ::mkfifo((f / "fifo").c_str(), 0600); }, {},
         WriteFault::None, {}, "", "", true},
        {"a FIFO nobody reads", "fifo", [&](Folder& f) { ::mkfifo((f / "fifo").c_str(), 0600); }, {},
         WriteFault::NoReader, {}, "", "fifo: it is a FIFO that no program is reading"},
        {"a directory", "dir", [&](Folder& f) { fs::create_directory(f / "dir"); }, {}, WriteFault::Folder, {}, "",
         "it is a directory"},
        {"the library's own file", "lib.sqlite", [&](Folder& f) { WriteRaw(f / "lib.sqlite", old); }, {},
         WriteFault::Protected, {}, "", "it is the sound library"},
        {"the library's log, not there yet", "lib.sqlite-wal", [&](Folder& f) { WriteRaw(f / "lib.sqlite", old); },
         {}, WriteFault::Protected, {}, "", "it is its log"},
        {"a symlink to the library's index", "x.syx",
         [&](Folder& f) {
             WriteRaw(f / "lib.sqlite-shm", old);
             fs::create_symlink("lib.sqlite-shm", f / "x.syx");
         },
         {}, WriteFault::Protected, {}, "", "it is its index"},
        {"a hard link to the library", "x.syx",
         [&](Folder& f) {
             WriteRaw(f / "lib.sqlite", old);
             fs::create_hard_link(f / "lib.sqlite", f / "x.syx");
         },
         {}, WriteFault::Protected, {}, "", "it is the sound library"},
        {"a file in a folder that is not there", "none/x.syx", {}, {}, WriteFault::CannotOpen, {}, "",
         "No such file or directory"},
        {"an empty name", "", {}, {}, WriteFault::EmptyPath, {}, "", "an empty name is not a file to write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        if (c.setUp) c.setUp(f);
        WriteOptions options = c.options;
        if (c.fault == WriteFault::Protected) options = library(f);
        // Taken after setUp, so that what the row prepared counts as the state to be kept.
        const std::map<std::string, std::string> before = FolderSnapshot(f.Path());
        // Joining the folder with an empty name would give the folder's own path, and the row for
        // an empty name would then test a directory.
        const std::string path = c.path.empty() ? std::string() : f / c.path;
        std::optional<FifoReader> reader;
        // Only after setUp, which makes the FIFO: a reader started earlier would fail to open it
        // and end with nothing.
        if (c.fifoReader) reader.emplace(path);
        const std::optional<WriteResult> written = Bounded([&] {
            // Until the reader's thread has opened its end, there is no reader.
            WriteResult w = WriteFileBytes(path, bytes, options);
            // Only a row with a reader tries again. In the row that nobody reads, NoReader is the
            // expected answer and has to come from the first call. Should the reader never appear,
            // Bounded ends the loop.
            while (c.fifoReader && w.fault == WriteFault::NoReader) {
                std::this_thread::sleep_for(2ms);
                w = WriteFileBytes(path, bytes, options);
            }
            return w;
        });
        EXPECT_EQ(written->fault, c.fault) << written->Message();
        if (!c.says.empty()) {
            EXPECT_NE(written->Message().find(c.says), std::string::npos) << written->Message();
        }
        if (!c.arrivesAt.empty()) {
            EXPECT_EQ(ReadRaw(f / c.arrivesAt), bytes);
        }
        // An expired wait gives an empty optional, which is not equal to the bytes, so a reader
        // that never finished fails here too.
        if (reader) {
            EXPECT_EQ(reader->Got(), bytes);
        }
        // The names that may change are taken out of both snapshots and the rest must be equal.
        // For a new file, `before` is empty and `after` holds new.syx; without that name both are
        // empty. A temporary file left behind would remain in `after` and fail the row.
        std::map<std::string, std::string> after = FolderSnapshot(f.Path());
        for (const std::string& name : c.changed) {
            after.erase(name);
        }
        std::map<std::string, std::string> expected = before;
        for (const std::string& name : c.changed) expected.erase(name);
        EXPECT_EQ(after, expected);
    }
}

// What a replaced file keeps, and what a new one gets.
TEST(WriteFile, AReplacedFileKeepsItsMode) {
    Folder f;
    WriteRaw(f / "old.syx", Text("old"));
    // 0640 differs from the 0644 that the new file below is expected to get, so a replacement that
    // took the mode of a new file would show under that umask.
    fs::permissions(f / "old.syx", fs::perms(0640));
    ASSERT_TRUE(WriteFileBytes(f / "old.syx", SoundBytes(1)));
    EXPECT_EQ(fs::status(f / "old.syx").permissions(), fs::perms(0640));

    // The umask belongs to the whole process, so the old one is put back after the write. With 022
    // fixed, a file created with 0666 comes out as 0644, whatever the shell that started the tests
    // had set.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileBytes(f / "new.syx", SoundBytes(1)));
    ::umask(mask);
    EXPECT_EQ(fs::status(f / "new.syx").permissions(), fs::perms(0644));
}

// "-" is standard output, written into as it is.
TEST(WriteFile, StandardOutput) {
    Folder f;
    // Keeps a second descriptor for the real standard output, since dup2 closes the one it
    // replaces.
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open((f / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    ::dup2(file, STDOUT_FILENO);
    // Only this call runs while standard output is the file. The checks come after it has been put
    // back; otherwise a failure message from gtest would land in the file and be compared as data.
    const WriteResult written = WriteFileBytes("-", SoundBytes(3));
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(written) << written.Message();
    EXPECT_EQ(ReadRaw(f / "out"), SoundBytes(3));
}

// A character device is written into, never replaced: a node made here
// (only root may), never one in /dev.
TEST(WriteFile, ACharacterDeviceIsWrittenIntoNotReplaced) {
    Folder f;
    const std::string null = f / "null";
    // mknod is tried only as root, as the left side decides first. Even root may be refused, in a
    // container for example, and then the test is skipped as well.
    if (::geteuid() != 0 || ::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    const WriteResult written = WriteFileBytes(null, SoundBytes(1));
    EXPECT_TRUE(written) << written.Message();
    struct stat st{};
    // lstat and not stat, so that a symlink put in the place of the node would be seen as a link.
    // Without a result the checks below would read an empty struct, hence ASSERT.
    ASSERT_EQ(::lstat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    // The node is still the only entry, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.Path()), fs::directory_iterator()), 1);
}

// A FIFO is read only while a program writes into it; one without a
// writer is named at once, and a silent writer can be given up on.
TEST(ReadFile, AFifoWithAndWithoutAWriter) {
    Folder f;
    const std::string fifo = f / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ReadError error;
    // Opened under the bound, because a plain blocking open of a FIFO without a writer would wait
    // forever. `error` is filled in on another thread and may be read afterwards, since Bounded
    // returns only once that thread's result is there.
    const auto none = Bounded([&] { return InputFile::Open(fifo, error).has_value(); });
    EXPECT_FALSE(*none);
    EXPECT_EQ(error.fault, ReadFault::NoWriter);
    EXPECT_EQ(error.Message(), fifo + " is a FIFO that no program is writing to");

    // A writer that brings two sounds in pieces, with pauses between.
    const Bytes two = Join({SoundBytes(1), SoundBytes(2)});
    auto writer = std::async(std::launch::async, [&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // The two sounds are 522 bytes, sent as five pieces of 100 and one of 22. The third piece
        // covers bytes 200 to 299 and so crosses the border between the sounds at 261: the scan
        // has to put messages together across reads and must not take a pause for the end.
        for (std::size_t at = 0; at < two.size(); at += 100) {
            const std::size_t n = std::min<std::size_t>(100, two.size() - at);
            if (::write(fd, two.data() + at, n) != static_cast<ssize_t>(n)) break;
            std::this_thread::sleep_for(10ms);
        }
        ::close(fd);
    });
    // The writer's open is counted from when it starts to wait for a reader.
    ASSERT_TRUE(Bounded([&] {
        // Until the writer's thread has reached its open, a scan answers NoWriter. That is no
        // failure here, so it is tried again, with a new `got` each time. Any other answer is
        // final.
        for (;;) {
            ReadError e;
            std::vector<Bytes> got;
            const ScanReport report = ScanSoundFile(fifo, {}, [&](std::uint64_t, const Sound::Message& m) {
                got.emplace_back(m.begin(), m.end());
                return true;
            });
            if (report.fault && report.fault->fault == ReadFault::NoWriter) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            // The message after << is evaluated only when the check fails, so `fault` is not
            // dereferenced while it is empty.
            EXPECT_FALSE(report.fault) << report.fault->Message();
            return got == std::vector<Bytes>{SoundBytes(1), SoundBytes(2)};
        }
    }).value());
    writer.wait();

    // A writer that opens and says nothing: Cancel ends the wait.
    std::promise<void> release;
    // Holds the FIFO open without writing until `release` is set. Closing it earlier would give
    // the scan an ordinary end of file, and nothing would be left to cancel.
    auto silent = std::async(std::launch::async, [&, done = release.get_future()]() mutable {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        done.wait();
        ::close(fd);
    });
    std::atomic<bool> cancel{false};
    auto scan = std::async(std::launch::async, [&] {
        for (;;) {
            const ScanReport report = ScanSoundFile(fifo, {nullptr, &cancel}, {});
            // Returns the first answer other than NoWriter, which is still possible while the
            // silent writer is starting.
            if (!report.fault || report.fault->fault != ReadFault::NoWriter) return report;
            std::this_thread::sleep_for(5ms);
        }
    });
    // Here the timeout is the expected result: the scan must still be waiting after 300 ms. If it
    // had already ended, the cancel below would prove nothing.
    EXPECT_EQ(scan.wait_for(300ms), std::future_status::timeout) << "a writer is there: the reader waits for it";
    cancel = true;
    ASSERT_EQ(scan.wait_for(kBound), std::future_status::ready);
    const ScanReport cancelled = scan.get();
    ASSERT_TRUE(cancelled.fault);
    EXPECT_EQ(cancelled.fault->fault, ReadFault::Cancelled);
    // Released only after the scan has ended, so that it was the flag that ended it and not the
    // writer closing.
    release.set_value();
    silent.wait();
}

TEST(ReadFile, OnlyFilesFifosAndStandardInput) {
    Folder f;
    fs::create_directory(f / "dir");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = f / "socket";
    // The address starts out zeroed and at most one byte less than the array is copied, so the
    // path stays terminated.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind is what creates the socket's entry in the folder; nothing has to listen on it for the
    // path to be of that kind.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string path;
        ReadFault fault;
        std::string says;
    };
    std::vector<Case> cases = {
        {f / "dir", ReadFault::Folder, "is a directory, not a file of sounds"},
        {socketPath, ReadFault::NotAFile, "socket is a socket, not a file of sounds"},
        {f / "missing", ReadFault::CannotOpen, "cannot be opened: No such file or directory"},
        {"", ReadFault::EmptyPath, "an empty name is not a file"},
    };
    // A device is judged by its kind, never opened: a node made here (only
    // root may), never one in /dev.
    if (::geteuid() == 0 && ::mknod((f / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        cases.push_back({f / "zero", ReadFault::NotAFile, "zero is a device, not a file of sounds"});
    for (const Case& c : cases) {
        ReadError error;
        EXPECT_FALSE(InputFile::Open(c.path, error)) << c.path;
        EXPECT_EQ(error.fault, c.fault) << c.path;
        EXPECT_NE(error.Message().find(c.says), std::string::npos) << error.Message();
    }
    ::close(sock);
}

// What a file holds, as Open and Import take it: the sounds, and every
// other thing with its byte offset. Fed whole or in the smallest pieces,
// the stream gives the same.
TEST(SoundScan, SoundsAreTakenAndTheRestReportedWithItsOffset) {
    const Bytes s1 = SoundBytes(1), s2 = SoundBytes(2);
    Bytes damaged = SoundBytes(3);
    // Flipping the lowest bit leaves the top bit alone, so a data byte stays a data byte. The
    // message keeps its length and its F0 and F7, and only the checksum can tell that it is
    // damaged.
    damaged[100] ^= 0x01;
    const std::string hex1 = HexLine(s1), hex2 = HexLine(s2);
    // `offset` counts bytes of the file as it stands, which for hex means characters of the text
    // and not decoded bytes. `says` need only be part of the reason.
    struct Skip {
        std::uint64_t offset;
        std::string says;
    };
    struct Case {
        const char* name;
        Bytes content;
        SoundFormat format;
        std::vector<Bytes> sounds;
        std::vector<Skip> skips;
    };
    const std::vector<Case> cases = {
        {"sounds only", Join({s1, s2}), SoundFormat::Raw, {s1, s2}, {}},
        {"three stray bytes first", Join({Text("abc"), s1}), SoundFormat::Raw, {s1},
         {{0, "3 bytes outside any SysEx message"}}},
        {"a damaged sound between", Join({s1, damaged, s2}), SoundFormat::Raw, {s1, s2},
         {{261, "message 2: checksum failed"}}},
        {"a cut message", Join({Bytes(s1.begin(), s1.begin() + 40), s2}), SoundFormat::Raw, {s2},
         {{0, "message cut short by a new F0 after 40 bytes"}}},
        {"an unterminated end", Join({s1, Bytes(s2.begin(), s2.begin() + 9)}), SoundFormat::Raw, {s1},
         {{261, "unterminated message: 9 bytes without F7"}}},
        {"a long message", Join({Bytes{0xF0}, Bytes(600, 0x01), Bytes{0xF7}, s1}), SoundFormat::Raw, {s1},
         {{0, "message 1: wrong length: 602 bytes"}}},
        {"hex lines", Text(hex1 + "\r\n" + hex2 + "\n"), SoundFormat::Hex, {s1, s2}, {}},
        {"hex with a bad word", Text(hex1 + "\nxyz 12\n" + hex2), SoundFormat::Hex, {s1, s2},
         {{hex1.size() + 1, "line 2, column 1: 'x' is not a hex digit"},
          {hex1.size() + 5, "1 byte outside any SysEx message"}}},
        {"hex with an odd run", Text("F0 3 " + hex1), SoundFormat::Hex, {s1},
         {{3, "line 1, column 4: odd number of hex digits"},
          {0, "message cut short by a new F0 after 1 byte"}}},
        {"a binary file", Join({Text("\x7F" "ELF"), Bytes(5000, 0x90), s1}), SoundFormat::Neither, {}, {}},
        {"a text file", Text("hello, world\n"), SoundFormat::Neither, {}, {}},
        {"empty", {}, SoundFormat::Hex, {}, {}},
    };
    for (const Case& c : cases) {
        // 0 stands for the whole content at once. 7 does not divide 261, so those pieces fall
        // across the borders between messages.
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            std::vector<Bytes> sounds;
            std::vector<std::uint64_t> offsets;
            SoundScanner scanner([&](std::uint64_t offset, const Sound::Message& m) {
                sounds.emplace_back(m.begin(), m.end());
                offsets.push_back(offset);
                return true;
            });
            // For empty content fed whole the step is 0, which does no harm because the loop below
            // then has no turn at all.
            const std::size_t step = piece == 0 ? c.content.size() : piece;
            for (std::size_t at = 0; at < c.content.size(); at += step)
                scanner.Feed(std::span(c.content).subspan(at, std::min(step, c.content.size() - at)));
            // Only Finish tells the scanner that no more bytes will come; a message without its F7
            // cannot be reported before that. The format and the skipped parts are read after it.
            scanner.Finish();
            EXPECT_EQ(scanner.Format(), c.format);
            // For content of neither kind only the format is checked; the empty lists in those
            // rows are not compared.
            if (c.format == SoundFormat::Neither) continue;
            EXPECT_EQ(sounds, c.sounds);
            // The loop below uses the same index for both lists, so a different length has to end
            // the test first.
            ASSERT_EQ(scanner.Skipped().size(), c.skips.size());
            for (std::size_t i = 0; i < c.skips.size(); ++i) {
                EXPECT_EQ(scanner.Skipped()[i].offset, c.skips[i].offset) << scanner.Skipped()[i].reason;
                EXPECT_NE(scanner.Skipped()[i].reason.find(c.skips[i].says), std::string::npos)
                    << scanner.Skipped()[i].reason;
            }
        }
    }
}

// The strict reader of the tool words a file of neither kind the same way.
TEST(SoundScan, NeitherSyxNorHexIsSaidSo) {
    Folder f;
    WriteRaw(f / "picture.png", Join({Text("\x89PNG\r\n\x1A\n"), Bytes(3000, 0xAB)}));
    std::vector<Bytes> messages;
    std::string error;
    // Both readers must refuse the same file, but each has its own wording: ReadPatchFile puts a
    // colon after the path, and the scan makes a sentence of it.
    EXPECT_FALSE(ReadPatchFile(f / "picture.png", messages, error));
    EXPECT_EQ(error, f / "picture.png" + ": not a .syx or hex file");
    const ScanReport report = ScanSoundFile(f / "picture.png", {}, {});
    ASSERT_TRUE(report.fault);
    EXPECT_EQ(report.fault->Message(), f / "picture.png" + " is not a .syx or hex file");
}

// A file of many sounds streams by with progress, stops on Cancel, and is
// listed for a chooser by name; the chosen sound is read again from its place.
TEST(SoundScan, ABigFileWithProgressCancelAndAListing) {
    constexpr int kSounds = 20000;
    Folder f;
    const std::string bank = f / "bank.syx";
    {
        // The inner block closes the stream, so the last buffered bytes are in the file before its
        // size is taken.
        std::ofstream out(bank, std::ios::binary);
        for (int i = 0; i < kSounds; ++i) {
            const Bytes b = SoundBytes(i);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
    }
    const std::uint64_t size = fs::file_size(bank);

    std::vector<std::uint64_t> progress;
    std::size_t found = 0;
    ScanControl control;
    // The total must be the file's size in each call, while the `done` values are collected and
    // checked after the scan.
    control.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, size);
        progress.push_back(done);
    };
    ScanReport report = ScanSoundFile(bank, control, [&](std::uint64_t, const Sound::Message&) {
        ++found;
        return true;
    });
    EXPECT_FALSE(report.fault);
    EXPECT_EQ(found, static_cast<std::size_t>(kSounds));
    EXPECT_EQ(report.sounds, static_cast<std::size_t>(kSounds));
    // Asks for clearly more than three reports, since the second scan is cancelled at the third
    // and must still have file left to read.
    ASSERT_GT(progress.size(), 10u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), size);

    // Cancel, set from another thread while the scan runs, ends it early.
    std::atomic<bool> cancel{false};
    std::size_t calls = 0;
    control.cancel = &cancel;
    control.progress = [&](std::uint64_t, std::uint64_t) {
        // The flag is set on another thread, but joining it means that it is set before this call
        // returns. The scan therefore has to stop before a fourth report, which the check of
        // `calls` demands.
        if (++calls == 3) std::thread([&] { cancel = true; }).join();
    };
    found = 0;
    report = ScanSoundFile(bank, control, [&](std::uint64_t, const Sound::Message&) {
        ++found;
        return true;
    });
    ASSERT_TRUE(report.fault);
    EXPECT_EQ(report.fault->fault, ReadFault::Cancelled);
    // Sounds found before the cancel have been handed over already; the scan stops partway and
    // takes nothing back.
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, static_cast<std::size_t>(kSounds));
    EXPECT_EQ(calls, 3u);

    const SoundListing listing = ListSoundFile(bank);
    ASSERT_EQ(listing.entries.size(), static_cast<std::size_t>(kSounds));
    EXPECT_TRUE(listing.kept.empty()) << "a regular file is read again, not held";
    // The expected name comes from decoding the message and not from the text "Sound 12345", so
    // whatever a message does to a name applies to both sides.
    EXPECT_EQ(listing.entries[12345].name, Sound::FromMessage(SoundBytes(12345).data(), nl3::kMessageLength)->Name());
    ReadError error;
    // Entry 12345 starts at 12345 * 261 = 3222045, far into the file, so a wrong place would bring
    // another sound or none.
    const std::optional<Sound> chosen = LoadListedSound(listing, 12345, error);
    ASSERT_TRUE(chosen) << error.Message();
    const Sound::Message m = chosen->ToMessage();
    EXPECT_EQ(Bytes(m.begin(), m.end()), SoundBytes(12345));

    // Changed since it was listed: said, not a wrong sound.
    WriteRaw(bank, SoundBytes(1));
    EXPECT_FALSE(LoadListedSound(listing, 12345, error));
    EXPECT_EQ(error.fault, ReadFault::CannotRead);
}

// Hex text is listed too, and read again from its place.
TEST(SoundScan, AHexFileIsListedAndReadAgain) {
    Folder f;
    std::string text;
    // In text a sound takes more characters than it has bytes, so a place worked out as index
    // times 261 would be wrong here; the listing has to remember where each one starts in the
    // text.
    for (int i = 0; i < 50; ++i) text += HexLine(SoundBytes(i)) + "\n";
    WriteRaw(f / "bank.txt", Text(text));
    const SoundListing listing = ListSoundFile(f / "bank.txt");
    ASSERT_EQ(listing.entries.size(), 50u);
    ReadError error;
    const std::optional<Sound> chosen = LoadListedSound(listing, 31, error);
    ASSERT_TRUE(chosen) << error.Message();
    // The names carry the number, so comparing them is enough to tell sound 31 from the lines
    // around it.
    EXPECT_EQ(chosen->Name(), Sound::FromMessage(SoundBytes(31).data(), nl3::kMessageLength)->Name());
}
