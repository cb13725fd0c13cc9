#include "LibraryCommands.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "CliArgs.h"
#include "CliIo.h"
#include "LibraryPath.h"
#include "SoundPrint.h"

namespace {

// How many rows `list` reads at a time: the output starts at once, and a
// library of any size takes little memory.
constexpr std::size_t kListPage = 1000;

class Library {
public:
    // Opens the library that --library names, or the default one.
    explicit Library(Args& args) : m_path(args.Value("--library").value_or(DefaultLibraryPath())) {}

    // Null after a one-line complaint.
    SoundLibrary* Open() {
        LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(m_path);
        if (!opened) {
            Complain(opened.error().message);
            return nullptr;
        }
        m_library = std::move(*opened);
        if (m_library->IsReadOnly())
            std::cerr << "pelorin-cli: the library \"" << m_path
                      << "\" is open read-only: " << m_library->ReadOnlyReason() << '\n';
        return m_library.get();
    }

private:
    std::string m_path;
    std::unique_ptr<SoundLibrary> m_library;
};

SoundId ParseId(const std::string& text) {
    SoundId id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id < 1)
        Fail("ID takes a sound's number from `pelorin-cli library list`, not '" + text + "'");
    return id;
}

// Text for a tab-separated line: no tab or line end of a note may break it.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

std::string LocalTime(LibraryTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// ISO 8601 in UTC with milliseconds: "2024-05-17T12:03:22.123Z".
std::string UtcTime(LibraryTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    const auto ms = time.time_since_epoch().count() % 1000;
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
}

std::string JsonRow(const SoundRow& row) {
    const Origin& o = row.origin;
    std::string json = "{\"id\":" + std::to_string(row.id) + ",\"time\":\"" + UtcTime(row.lastSeen) +
                       "\",\"name\":" + JsonString(row.name) + ",\"origin\":\"" + OriginKindName(o.kind) +
                       "\",\"starred\":" + (row.starred ? "true" : "false") + ",\"note\":" + JsonString(row.note) +
                       ",\"seen\":" + std::to_string(row.timesSeen);
    if (o.seed) json += ",\"seed\":" + std::to_string(*o.seed);
    if (o.draw) json += ",\"draw\":" + std::to_string(*o.draw);
    if (o.morph) json += ",\"morph\":" + JsonString(MorphText(*o.morph));
    if (!o.dateText.empty()) json += ",\"date\":" + JsonString(o.dateText);
    if (!o.path.empty()) json += ",\"path\":" + JsonString(o.path);
    return json + "}";
}

int RunList(Args args) {
    Library library(args);
    ListQuery query;
    query.starredOnly = args.Flag("--starred");
    query.search = args.Value("--search").value_or("");
    const bool json = args.Flag("--json");
    args.Operands(0);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;

    if (json) std::cout << '[';
    bool first = true;
    std::optional<SoundRow> last;
    for (;;) {
        LibraryResult<std::vector<SoundRow>> page = lib->List(query, last ? &*last : nullptr, kListPage);
        if (!page) {
            std::cout.flush();
            return Complain(page.error().message);
        }
        for (const SoundRow& row : *page) {
            if (json)
                std::cout << (first ? "\n" : ",\n") << JsonRow(row);
            else
                std::cout << row.id << '\t' << LocalTime(row.lastSeen) << '\t' << (row.starred ? "*" : "") << '\t'
                          << OneLine(DescribeOrigin(row.origin)) << '\t' << row.name << '\t' << OneLine(row.note)
                          << '\n';
            first = false;
        }
        if (page->size() < kListPage) break;
        last = page->back();
    }
    if (json) std::cout << (first ? "]\n" : "\n]\n");
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

int RunImport(Args args) {
    Library library(args);
    const std::vector<std::string> files = args.Rest();
    if (files.empty()) Fail("import takes one or more FILEs");
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;

    const LibraryResult<ImportReport> report = lib->Import(files);
    if (!report) return Complain(report.error().message);
    for (const ImportSkip& skip : report->skipped)
        std::cerr << "pelorin-cli: " << skip.path << ": "
                  << (skip.offset ? "byte " + std::to_string(*skip.offset) + ": " : std::string()) << skip.reason
                  << " (skipped)\n";
    const std::size_t sounds = report->stored + report->seenAgain;
    std::cout << "imported " << sounds << (sounds == 1 ? " sound" : " sounds") << " from " << report->files
              << (report->files == 1 ? " file" : " files") << ": " << report->stored << " new, " << report->seenAgain
              << " already in the library";
    if (!report->skipped.empty()) std::cout << "; " << report->skipped.size() << " skipped";
    std::cout << '\n';
    // Everything asked for happened only when nothing was skipped.
    return report->skipped.empty() ? 0 : 1;
}

int RunExport(Args args) {
    Library library(args);
    const bool starred = args.Flag("--starred");
    const bool all = args.Flag("--all");
    OutputTarget out = TakeOutput(args);
    std::vector<SoundId> ids;
    for (const std::string& operand : args.Rest()) ids.push_back(ParseId(operand));
    if (int{starred} + int{all} + int{!ids.empty()} > 1) Fail("export takes sound IDs, --starred or --all, one of them");
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    out.library = lib->Path();

    if (starred) {
        LibraryResult<std::vector<SoundId>> found = lib->StarredIds();
        if (!found) return Complain(found.error().message);
        if (found->empty()) return Complain("no sound in the library is starred");
        ids = std::move(*found);
    } else if (ids.empty()) {
        // No IDs: every sound, in the order list shows them.
        std::optional<SoundRow> last;
        for (;;) {
            LibraryResult<std::vector<SoundRow>> page = lib->List({}, last ? &*last : nullptr, kListPage);
            if (!page) return Complain(page.error().message);
            for (const SoundRow& row : *page) ids.push_back(row.id);
            if (page->size() < kListPage) break;
            last = page->back();
        }
        if (ids.empty()) return Complain("the library holds no sound to export");
    }
    if (out.path) {
        const LibraryResult<std::size_t> written = lib->ExportSyx(ids, *out.path, out.Options());
        return written ? 0 : Complain(written.error().message);
    }
    std::vector<Bytes> messages;
    for (const SoundId id : ids) {
        LibraryResult<LibrarySound> sound = lib->Get(id);
        if (!sound) return Complain(sound.error().message);
        messages.push_back(std::move(sound->message));
    }
    std::string error;
    return WriteMessages(messages, out, error) ? 0 : Complain(error);
}

// The one ID a command takes.
SoundId OneId(Args& args) {
    const std::vector<std::string> operands = args.Rest();
    if (operands.size() != 1) Fail("expected one sound ID");
    return ParseId(operands[0]);
}

int RunStar(Args args, bool starred) {
    Library library(args);
    const SoundId id = OneId(args);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<void> done = lib->SetStarred(id, starred);
    return done ? 0 : Complain(done.error().message);
}

int RunShow(Args args) {
    Library library(args);
    const bool json = args.Flag("--json");
    const SoundId id = OneId(args);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<LibrarySound> sound = lib->Get(id);
    if (!sound) return Complain(sound.error().message);
    PrintSound(sound->message, json);
    return 0;
}

}  // namespace

int RunLibrary(const std::vector<std::string>& args) {
    if (args.empty()) Fail("library needs a COMMAND (see pelorin-cli library --help)");
    const std::string command = args.front();
    Args rest(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "list") return RunList(std::move(rest));
    if (command == "import") return RunImport(std::move(rest));
    if (command == "export") return RunExport(std::move(rest));
    if (command == "star") return RunStar(std::move(rest), true);
    if (command == "unstar") return RunStar(std::move(rest), false);
    if (command == "show") return RunShow(std::move(rest));
    Fail("unknown library command '" + command + "' (see pelorin-cli library --help)");
}

bool KeepSounds(const std::optional<std::string>& libraryPath, const std::vector<NewSound>& sounds,
                std::string& error) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened =
        SoundLibrary::Open(libraryPath.value_or(DefaultLibraryPath()));
    if (!opened) {
        error = opened.error().message;
        return false;
    }
    const LibraryResult<std::vector<Stored>> stored = (*opened)->StoreAll(sounds);
    if (!stored) {
        error = stored.error().message;
        return false;
    }
    return true;
}
