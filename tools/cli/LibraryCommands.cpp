/*
 * Carries out the `pelorin-cli library` commands and gives other commands two ways into the same
 * library: KeepSounds stores sounds, ReadLikeSet reads a set to learn from. RunLibrary picks a Run
 * function by the first argument. Nearly all of these take their options and operands, open the
 * library through a local Library object, call SoundLibrary and print the result. Answers go to
 * standard output and complaints to standard error, and the returned int is the exit status. The
 * Remake functions rebuild a kept sound from the facts of its origin, and RunRemake compares the
 * bytes.
 */
#include "LibraryCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "Breed.h"
#include "Categories.h"
#include "CliArgs.h"
#include "CliIo.h"
#include "LibraryPath.h"
#include "LikeModel.h"
#include "Morph.h"
#include "NL3Patch.h"
#include "PictureCommands.h"
#include "Randomize.h"
#include "ReadSounds.h"
#include "Sound.h"
#include "SoundPrint.h"

namespace {

// How many rows `list` reads at a time: the output starts at once, and a
// library of any size takes little memory.
constexpr std::size_t kListPage = 1000;

// Owns the open library for one command. The pointer that Open returns is valid only as long as
// this object, so a command declares it as its first local. Leaving the command runs the
// destructor, so its warnings come after the command's own output.
class Library {
public:
    // Opens the library that --library names, or the default one.
    explicit Library(Args& args) : m_path(args.Value("--library").value_or(DefaultLibraryPath())) {}

    // Null after a one-line complaint. A command that only reads leaves the
    // file exactly as it is, and says why the library is read-only when the
    // file gives a reason; a write says it when it is refused.
    SoundLibrary* Open(bool forWriting = false) {
        // Only a command that changes something goes through SoundLibrary::Open. With OpenToRead,
        // listing or exporting leaves the file untouched.
        LibraryResult<std::unique_ptr<SoundLibrary>> opened =
            forWriting ? SoundLibrary::Open(m_path) : SoundLibrary::OpenToRead(m_path);
        if (!opened) {
            Complain(opened.error().message);
            return nullptr;
        }
        // Ownership moves into the member before anything else is asked of the library, so the
        // destructor can still question it when the command returns early.
        m_library = std::move(*opened);
        if (forWriting) m_library->RememberChecks(CheckRecordFolder());
        if (!forWriting && !m_library->ReadOnlyReason().empty())
            std::cerr << "pelorin-cli: the library \"" << m_path
                      << "\" is open read-only: " << m_library->ReadOnlyReason() << '\n';
        return m_library.get();
    }

    // A failed daily backup is told, and does not change the exit status;
    // a library found damaged, how to save what it holds.
    ~Library() {
        // Null when the command never opened the library or the opening failed. The opening
        // failure was already told by Open, and there is nothing to ask for damage or a backup
        // problem.
        if (m_library == nullptr) return;
        if (m_library->IsDamaged() && m_tellRepair)
            std::cerr << "pelorin-cli: to save what it holds: pelorin-cli library repair -o NEW.sqlite --library \""
                      << m_path << "\"\n";
        // This body runs before the members are destroyed, so the library is still open here.
        // Moving the query out of the destructor would lose the warning on the commands' many
        // early returns.
        const std::string problem = m_library->TakeBackupProblem();
        if (!problem.empty()) std::cerr << "pelorin-cli: warning: " << problem << '\n';
    }

    // `repair` is the answer itself.
    void TellNoRepair() { m_tellRepair = false; }
    const std::string& Path() const { return m_path; }

private:
    // Set once from the arguments and also used in the messages, so a repair hint names the
    // library the command really used, the default one included.
    std::string m_path;
    // Null until Open succeeds.
    std::unique_ptr<SoundLibrary> m_library;
    bool m_tellRepair = true;
};

// Turns an operand into an ID or ends the command through Fail. from_chars stops at the first
// character that is no digit, so the end check matters: "12" gives 12, while "12a" stops at the
// "a" and is refused. Empty text and a number too large for SoundId set ec, and "0" fails the last
// test because IDs start at 1.
SoundId ParseId(const std::string& text) {
    SoundId id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id < 1)
        Fail("ID takes a sound's number from `pelorin-cli library list`, not '" + text + "'");
    return id;
}

// Text for a tab-separated line: no tab or line end of a note may break it.
std::string OneLine(std::string text) {
    // The cast is needed because char may be signed: a UTF-8 byte such as 0xC3 would then be
    // negative, count as less than 0x20 and be blanked. With it only control characters change:
    // "a", tab, "b" becomes "a b", and the length stays the same.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// The time for the text listing, in the time zone of the user's machine; the JSON output uses
// UtcTime instead, so that scripts do not depend on the zone. The 19 characters and their
// terminator fit the buffer.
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
    // strftime has no field for milliseconds, so its returned length marks where they are
    // appended.
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    // The count must be in milliseconds for this remainder to be the fraction. For the time in the
    // example above it is 1715947402123, which leaves 123, and "%03d" keeps leading zeros: 7 is
    // written as "007".
    const auto ms = time.time_since_epoch().count() % 1000;
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
}

// One sound as a JSON object on a single line. The first seven keys are there for each row; the
// others appear only when the origin or the row has that fact, so a reader must take a missing key
// as "not known". Free text goes through JsonString, which quotes it. The text must end with the
// closing brace, because WithLabels cuts it off to add more keys.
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
    if (!row.damage.empty()) json += ",\"damaged\":" + JsonString(row.damage);
    if (o.generation) json += ",\"generation\":" + std::to_string(*o.generation);
    // The brackets are written here and the IDs go in unquoted, so the text from IdListText has to
    // be a comma-separated list of numbers.
    if (!o.parents.empty()) json += ",\"parents\":[" + IdListText(o.parents) + "]";
    if (o.amount) json += ",\"amount\":" + std::to_string(*o.amount);
    if (!o.locks.empty()) json += ",\"locks\":" + JsonString(o.locks);
    return json + "}";
}

// An array of strings, with the comma written before each item but the first; an empty list gives
// "[]".
std::string JsonArray(const std::vector<std::string>& items) {
    std::string json = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) json += ',';
        json += JsonString(items[i]);
    }
    return json + "]";
}

// A sound's JSON object with its tags, features and category (null: none).
std::string WithLabels(std::string json, const SoundLabels& labels) {
    // Takes off the closing brace of the object so that more keys can follow, and the return puts
    // it back. The text must therefore be an object with at least one key, as JsonRow makes it;
    // after an empty object the leading comma would be invalid JSON.
    json.pop_back();
    return json + ",\"tags\":" + JsonArray(labels.tags) + ",\"features\":" + JsonArray(labels.features) +
           ",\"category\":" + (labels.category.empty() ? std::string("null") : JsonString(labels.category)) + "}";
}

// Prints the sounds that match the query, page by page. Each page starts after the last row of the
// one before, so no offset is counted and only one page is in memory. The exit status is 1 when a
// listed sound is damaged, even though all rows were printed.
int RunList(Args args) {
    Library library(args);
    ListQuery query;
    query.starredOnly = args.Flag("--starred");
    query.search = args.Value("--search").value_or("");
    query.labels = args.Values("--tag");
    const bool json = args.Flag("--json");
    // Comes after the options have been taken, since it accepts no operand among what is left.
    args.Operands(0);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;

    if (json) std::cout << '[';
    bool first = true;
    bool damaged = false;
    // A copy of the row, not a pointer into the page: the page is destroyed at the end of each
    // round, while the next List call still needs the row to continue from.
    std::optional<SoundRow> last;
    for (;;) {
        LibraryResult<std::vector<SoundRow>> page = lib->List(query, last ? &*last : nullptr, kListPage);
        if (!page) {
            // What was already listed is pushed out first, so that the complaint follows it when
            // both streams go to the same terminal.
            std::cout.flush();
            return Complain(page.error().message);
        }
        for (const SoundRow& row : *page) {
            if (json) {
                // The labels take one more library call per sound, which is made only for JSON
                // because the text lines do not show them.
                const LibraryResult<SoundLabels> labels = lib->Labels(row.id);
                if (!labels) {
                    std::cout.flush();
                    return Complain(labels.error().message);
                }
                std::cout << (first ? "\n" : ",\n") << WithLabels(JsonRow(row), *labels);
            } else {
                std::cout << row.id << '\t' << LocalTime(row.lastSeen) << '\t' << (row.starred ? "*" : "") << '\t'
                          << OneLine(DescribeOrigin(row.origin)) << '\t' << row.name << '\t' << OneLine(row.note)
                          << '\n';
            }
            // Also decides how the array is closed below: still true after the loop, it gives "[]"
            // on one line.
            first = false;
            // Listed all the same: its note and sightings are still there.
            if (!row.damage.empty()) {
                std::cout.flush();
                std::cerr << "pelorin-cli: " << row.damage << '\n';
                damaged = true;
            }
        }
        // A short page is the last one. With 2500 sounds the reads give 1000, 1000 and 500 rows;
        // with exactly 2000 a third read gives none and ends the loop.
        if (page->size() < kListPage) break;
        last = page->back();
    }
    if (json) std::cout << (first ? "]\n" : "\n]\n");
    std::cout.flush();
    // Checked after the flush, because a full disk or a closed pipe may show only when the
    // buffered text is really written.
    if (!std::cout) return Complain("cannot write to standard output");
    return damaged ? 1 : 0;
}

// Imports all the files through one Import call. A failed call ends the command, while parts that
// could not be read come back in the report as skips, and the rest is still imported.
int RunImport(Args args) {
    Library library(args);
    const std::vector<std::string> files = args.Rest();
    if (files.empty()) Fail("import takes one or more FILEs");
    SoundLibrary* lib = library.Open(true);
    if (lib == nullptr) return 1;

    const LibraryResult<ImportReport> report = lib->Import(files);
    if (!report) return Complain(report.error().message);
    for (const ImportSkip& skip : report->skipped)
        std::cerr << "pelorin-cli: " << skip.path << ": "
                  << (skip.offset ? "byte " + std::to_string(*skip.offset) + ": " : std::string()) << skip.reason
                  << " (skipped)\n";
    // Sounds already in the library count as imported too: 3 new and 2 seen again from one file
    // print "imported 5 sounds from 1 file: 3 new, 2 already in the library".
    const std::size_t sounds = report->stored + report->seenAgain;
    std::cout << "imported " << sounds << (sounds == 1 ? " sound" : " sounds") << " from " << report->files
              << (report->files == 1 ? " file" : " files") << ": " << report->stored << " new, " << report->seenAgain
              << " already in the library";
    if (!report->skipped.empty()) std::cout << "; " << report->skipped.size() << " skipped";
    std::cout << '\n';
    // Everything asked for happened only when nothing was skipped.
    return report->skipped.empty() ? 0 : 1;
}

// Collects the IDs first, from the operands, the stars or the whole library, and then sends them
// one of two ways: with -o the library writes the file itself, without it the messages are read
// here and printed as hex lines.
int RunExport(Args args) {
    Library library(args);
    const bool starred = args.Flag("--starred");
    const bool all = args.Flag("--all");
    OutputTarget out = TakeOutput(args);
    std::vector<SoundId> ids;
    for (const std::string& operand : args.Rest()) ids.push_back(ParseId(operand));
    // Adds up the ways of choosing that were used. `--starred 12` gives 1 + 0 + 1 = 2 and is
    // refused; 1 is a plain choice, and 0 means the whole library, just as --all does.
    if (int{starred} + int{all} + int{!ids.empty()} > 1) Fail("export takes sound IDs, --starred or --all, one of them");
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    // Set after opening and before any writing, so that the output can be kept from replacing the
    // library being read.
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
            // The same paging as in RunList, but only the IDs are kept; the messages are read
            // later.
            LibraryResult<std::vector<SoundRow>> page = lib->List({}, last ? &*last : nullptr, kListPage);
            if (!page) return Complain(page.error().message);
            for (const SoundRow& row : *page) ids.push_back(row.id);
            if (page->size() < kListPage) break;
            last = page->back();
        }
        if (ids.empty()) return Complain("the library holds no sound to export");
    }
    // A damaged sound is left out and named; the others are exported, and
    // the exit status says that not all were.
    if (out.path) {
        const LibraryResult<std::size_t> written = lib->ExportSyx(ids, *out.path, out.Options());
        return written ? 0 : Complain(written.error().message);
    }
    std::vector<Bytes> messages;
    for (const SoundId id : ids) {
        LibraryResult<LibrarySound> got = lib->Get(id);
        // Only damage to a single sound is passed over. Another failure, such as an ID that does
        // not exist, ends the export before anything is printed.
        if (!got && got.error().failure != LibraryFailure::Damaged) return Complain(got.error().message);
        if (!got) {
            Complain(got.error().message + "; left out");
            continue;
        }
        messages.push_back(std::move(got->message));
    }
    // Compares what was read with what was asked for: 3 IDs and 2 messages give 1, which is
    // returned even when the writing itself succeeds.
    const int status = messages.size() == ids.size() ? 0 : 1;
    if (messages.empty()) return Complain("nothing was exported");
    std::string error;
    return WriteMessages(messages, out, error) ? status : Complain(error);
}

// The one ID a command takes.
SoundId OneId(Args& args) {
    // Takes whatever is left in the arguments, so a command must have taken its options before it
    // calls OneId.
    const std::vector<std::string> operands = args.Rest();
    if (operands.size() != 1) Fail("expected one sound ID");
    return ParseId(operands[0]);
}

// Serves both star and unstar; the flag is the state the sound shall have afterwards. The ID is
// parsed before the library is opened, so a mistyped one never opens it for writing.
int RunStar(Args args, bool starred) {
    Library library(args);
    const SoundId id = OneId(args);
    SoundLibrary* lib = library.Open(true);
    if (lib == nullptr) return 1;
    const LibraryResult<void> done = lib->SetStarred(id, starred);
    return done ? 0 : Complain(done.error().message);
}

// Prints one kept sound. Get refuses a damaged sound, so PrintSound is reached only with a message
// the library could read.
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

int RunBackup(Args args) {
    Library library(args);
    const std::optional<std::string> out = args.Value("-o");
    args.Operands(0);
    if (out && out->empty()) Fail("-o needs a file name");
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<std::string> made = lib->Backup(out.value_or(""));
    if (!made) return Complain(made.error().message);
    // The path comes from Backup and not from the option, since without -o this command does not
    // know where the copy went.
    std::cout << "backed up the library to " << *made << '\n';
    return 0;
}

// Writes what can be saved into a new file. The library itself is opened only for reading, so a
// damaged file is left as it is.
int RunRepair(Args args) {
    Library library(args);
    const std::optional<std::string> out = args.Value("-o");
    args.Operands(0);
    if (!out || out->empty()) Fail("repair takes -o NEW.sqlite, the file for the repaired copy");
    // Needed before the first return below: the destructor would otherwise advise the user of a
    // damaged library to run the very command that is running.
    library.TellNoRepair();
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<std::int64_t> sounds = lib->SaveRepairedCopy(*out);
    if (!sounds) return Complain(sounds.error().message);
    std::cout << "saved a repaired copy with " << *sounds << (*sounds == 1 ? " sound" : " sounds") << " to " << *out
              << '\n';
    return 0;
}

// Brings the sounds and sightings of another library into this one, which is why only this one is
// opened for writing here. Skipped entries are named and turn the exit status to 1, while the rest
// stays merged.
int RunMerge(Args args) {
    Library library(args);
    const std::string other = args.Operands(1).front();
    SoundLibrary* lib = library.Open(true);
    if (lib == nullptr) return 1;
    const LibraryResult<MergeReport> report = lib->Merge(other);
    if (!report) return Complain(report.error().message);
    for (const std::string& skip : report->skipped) std::cerr << "pelorin-cli: " << other << ": " << skip << " (skipped)\n";
    std::cout << "merged " << report->sounds << (report->sounds == 1 ? " sound" : " sounds") << " from " << other
              << ": " << report->added << " new, " << report->sightings
              << (report->sightings == 1 ? " sighting" : " sightings") << " added";
    if (!report->skipped.empty()) std::cout << "; " << report->skipped.size() << " skipped";
    std::cout << '\n';
    return report->skipped.empty() ? 0 : 1;
}

// The farthest draw remake goes to: a run that long takes minutes, and a
// larger number is more likely a damaged fact than a real run.
constexpr std::int64_t kMaxRemakeDraw = 100000;

// The sound that `origin`'s facts make, or why they make none.
struct Remade {
    // Holds the bytes exactly when the remake worked; otherwise `why` gives the reason, worded to
    // follow a colon in RunRemake's complaint.
    std::optional<Bytes> message;
    std::string why;
};

// Repeats a random run from its seed up to the recorded draw. The facts come from the library, so
// they are checked before use: the seed has to fit 32 bits, or the cast below would quietly start
// another run.
Remade RemakeRandomized(const Origin& o) {
    if (!o.seed || !o.draw || !o.morph || o.dateText.empty() || *o.seed < 0 || *o.seed > UINT32_MAX || *o.draw < 1)
        return {std::nullopt, "its seed, draw, morph switches or date are not known"};
    if (*o.draw > kMaxRemakeDraw) return {std::nullopt, "its draw is past " + std::to_string(kMaxRemakeDraw)};
    Generator generator = Generator::Started(static_cast<std::uint32_t>(*o.seed));
    const DrawSettings settings{*o.morph, {}, o.dateText};
    Sound sound;
    // Each draw starts from the sound before it and moves the same generator on, so the earlier
    // draws cannot be left out: for draw 3, Randomize runs three times and the third result is the
    // sound.
    for (std::int64_t k = 0; k < *o.draw; ++k) sound = Randomize(sound, settings, generator);
    return {MessageBytes(sound), ""};
}

// Breeds the sound again from its parents, which must all still be readable in the library. They
// are passed on in their recorded order together with the recorded seed and settings.
Remade RemakeEvolved(SoundLibrary& lib, const Origin& o) {
    const std::optional<EvolvedFacts> facts = EvolvedFactsOf(o);
    if (!facts) return {std::nullopt, "its breeding facts are not all known"};
    // Checked before any parent is read, and it also bounds the length of the run that BreedRun is
    // asked for.
    if (facts->draw > kMaxRemakeDraw) return {std::nullopt, "its draw is past " + std::to_string(kMaxRemakeDraw)};
    if (facts->parentIds.size() > kMaxParents) return {std::nullopt, "it names more than 4 parents"};
    std::vector<Sound> parents;
    for (const std::int64_t id : facts->parentIds) {
        const LibraryResult<LibrarySound> parent = lib.Get(id);
        if (!parent) return {std::nullopt, "its parent " + std::to_string(id) + ": " + parent.error().message};
        parents.push_back(Sound::FromMessage(parent->message.data(), parent->message.size()).value());
    }
    const std::vector<Sound> run =
        BreedRun(parents, facts->settings, facts->seed, static_cast<std::size_t>(facts->draw));
    // The run was made exactly as long as the recorded draw, so its last sound is the wanted one.
    const Sound::Message m = run.back().ToMessage();
    return {Bytes(m.begin(), m.end()), ""};
}

// Morphs the two recorded sounds again. The position is a whole number from 0 to 100, and both of
// these ends are allowed.
Remade RemakeMorphed(SoundLibrary& lib, const Origin& o) {
    if (o.parents.size() != 2 || !o.amount || *o.amount < 0 || *o.amount > 100)
        return {std::nullopt, "its two sounds or its position are not known"};
    std::vector<Sound> ends;
    for (const std::int64_t id : o.parents) {
        const LibraryResult<LibrarySound> end = lib.Get(id);
        if (!end) return {std::nullopt, "its sound " + std::to_string(id) + ": " + end.error().message};
        const std::optional<Sound> sound = Sound::FromMessage(end->message.data(), end->message.size());
        if (!sound) return {std::nullopt, "its sound " + std::to_string(id) + " is damaged"};
        ends.push_back(*sound);
    }
    // The order of the recorded parents decides which sound is the first end. Swapping them would
    // measure the position from the other side: 30 would stand where 70 belongs.
    const std::optional<Sound> morphed = Morph(ends[0], ends[1], static_cast<int>(*o.amount));
    if (!morphed) return {std::nullopt, "its two sounds cannot be morphed"};
    const Sound::Message m = morphed->ToMessage();
    return {Bytes(m.begin(), m.end()), ""};
}

// Whether `made` is the kept sound: as it was made, or named as a send names
// it (a sound kept when it went to the synth).
bool SameAsKept(const Bytes& made, const Bytes& kept) {
    // The usual case, and it spares the parsing below.
    if (made == kept) return true;
    const std::optional<Sound> sound = Sound::FromMessage(made.data(), made.size());
    // The same naming is applied to the remade sound before the second comparison, so a difference
    // that comes from the naming passes while other differing bytes still fail.
    return sound && MessageBytes(SoundToSend(*sound, NameOnSend::Rnd)) == kept;
}

// The sounds of `ids`, in order, as a set to learn from.
std::optional<std::vector<Sound>> SoundsOf(SoundLibrary& lib, const std::vector<std::int64_t>& ids, std::string& why) {
    // Keeps the order of the IDs, and an ID given twice is read twice. The first sound that cannot
    // be read ends it with `why` filled in; an empty list is no failure and gives an empty set.
    std::vector<Sound> sounds;
    for (const std::int64_t id : ids) {
        const LibraryResult<LibrarySound> sound = lib.Get(id);
        if (!sound) {
            why = sound.error().message;
            return std::nullopt;
        }
        sounds.push_back(Sound::FromMessage(sound->message.data(), sound->message.size()).value());
    }
    return sounds;
}

// The kept sound stands for the shown one: the rows a draw takes from the
// shown sound (locked, soundless) are in it as they were then.
Remade RemakeLearned(SoundLibrary& lib, const Origin& o, const Bytes& kept) {
    // The model itself is not stored, so it is learned anew from the recorded set. That works only
    // while each sound of the set can still be read from the library.
    const std::optional<LearnedFacts> facts = LearnedFactsOf(o);
    if (!facts) return {std::nullopt, "its set, seed, draw or settings are not all known"};
    std::string why;
    const std::optional<std::vector<Sound>> set = SoundsOf(lib, facts->setIds, why);
    if (!set) return {std::nullopt, "a sound of its set: " + why};
    const LikeLearned model = LearnLike(*set);
    if (!model) return {std::nullopt, model.error().message};
    // Not compared here: the kept bytes serve as the starting sound for DrawLike, and RunRemake
    // does the comparison afterwards.
    const std::optional<Sound> shown = Sound::FromMessage(kept.data(), kept.size());
    if (!shown) return {std::nullopt, "its kept bytes are not a sound"};
    const Sound made = DrawLike(*model, *shown, facts->settings, facts->seed, static_cast<std::uint64_t>(facts->draw));
    return {MessageBytes(made), ""};
}

// Makes the sound again from where it came from (the first sighting that
// was drawn or bred) and checks that the bytes are the kept ones.
int RunRemake(Args args) {
    Library library(args);
    OutputTarget out = TakeOutput(args);
    const SoundId id = OneId(args);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    out.library = lib->Path();
    const LibraryResult<LibrarySound> sound = lib->Get(id);
    if (!sound) return Complain(sound.error().message);
    const LibraryResult<std::vector<Sighting>> sightings = lib->Sightings(id);
    if (!sightings) return Complain(sightings.error().message);

    const std::string which = "sound " + std::to_string(id);
    // The first sighting with a kind that can be remade decides: the loop returns for it in each
    // case, success or not, and later sightings are not tried. Other kinds, such as an import, are
    // passed over.
    for (const Sighting& sighting : *sightings) {
        const Origin& o = sighting.origin;
        if (o.kind != OriginKind::Randomized && o.kind != OriginKind::Evolved && o.kind != OriginKind::Morphed &&
            o.kind != OriginKind::Learned)
            continue;
        // Only the kinds built from other library sounds need the library, and only a learned one
        // needs the kept message. The last branch is right for Randomized alone because the test
        // above let just four kinds through.
        const Remade remade = o.kind == OriginKind::Evolved   ? RemakeEvolved(*lib, o)
                              : o.kind == OriginKind::Morphed ? RemakeMorphed(*lib, o)
                              : o.kind == OriginKind::Learned ? RemakeLearned(*lib, o, sound->message)
                                                              : RemakeRandomized(o);
        if (!remade.message)
            return Complain("cannot make " + which + " again (" + DescribeOrigin(o) + "): " + remade.why);
        if (!SameAsKept(*remade.message, sound->message))
            return Complain("made " + which + " again from its facts (" + DescribeOrigin(o) +
                            "), but the bytes differ from the kept ones");
        std::string error;
        // Writes the kept bytes, not the remade ones: the two may differ in the name that
        // SameAsKept allows for.
        return WriteMessages({sound->message}, out, error) ? 0 : Complain(error);
    }
    return Complain(which + " was not drawn, bred, morphed or learned by Pelorin, so there is nothing to make it from (" +
                    DescribeOrigin(sound->row.origin) + ")");
}

// Four decimals in both output forms, so 0.5 is written as "0.5000"; in JSON it stands unquoted as
// a number.
std::string Distance(double distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", distance);
    return text;
}

// An answer from the healthy sounds says how many damaged ones it left
// out; it is still the whole answer for the others (exit 0).
void TellLeftOut(const picture::SoundSet& sounds) {
    // The count comes from reading the whole library, so it covers all damaged sounds and not just
    // those near the answer. Nothing is said when there were none.
    const std::size_t n = sounds.DamagedLeftOut();
    if (n == 0) return;
    std::cerr << "pelorin-cli: " << n << (n == 1 ? " damaged sound was" : " damaged sounds were")
              << " left out (library list names them)\n";
}

// Checks the file by its path and never calls Open on the Library object. Its destructor therefore
// has nothing to report, and the advice on repairing has to be printed here.
int RunCheck(Args args) {
    Library library(args);
    args.Operands(0);
    const std::string path = library.Path();
    const LibraryResult<HealthReport> report = SoundLibrary::CheckHealth(path);
    if (!report) return Complain(report.error().message);
    if (!report->Passed()) {
        std::cerr << "pelorin-cli: the library \"" << path << "\" is damaged: " << report->damage
                  << "\npelorin-cli: to save what it holds: pelorin-cli library repair -o NEW.sqlite --library \"" << path
                  << "\"\n";
        return 1;
    }
    // Says plainly when the search index was not part of the check, so that a pass is not taken
    // for more than it covers.
    std::cout << "the library " << path << " passed SQLite's check"
              << (report->indexChecked ? " and its search index's" : " (its search index is checked only where the file may be written)")
              << '\n';
    return 0;
}

// Lists the sounds nearest to a given one, at most --count of them (1 to 1000, otherwise 10), with
// their distances.
int RunSimilar(Args args) {
    Library library(args);
    const auto count = args.Value("--count");
    const bool json = args.Flag("--json");
    const SoundId id = OneId(args);
    const std::size_t k = count ? ParseNumber<std::size_t>(*count, "--count", 1, 1000) : 10;
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    // The sound itself first: a wrong ID gets the library's own words.
    if (const LibraryResult<LibrarySound> sound = lib->Get(id); !sound) return Complain(sound.error().message);
    const LibraryResult<picture::SoundSet> sounds = picture::ReadSounds(*lib);
    if (!sounds) return Complain(sounds.error().message);
    // The picture functions work with positions in the set, not with library IDs, so the ID is
    // translated first. It has no position when the sound was left out of the set.
    const std::optional<std::size_t> index = sounds->IndexOf(id);
    if (!index) return Complain("sound " + std::to_string(id) + " holds no whole sound");

    if (json) std::cout << '[';
    bool first = true;
    for (const picture::Neighbour& n : picture::Nearest(*sounds, *index, k)) {
        const LibraryResult<LibrarySound> near = lib->Get(n.id);
        if (!near) {
            std::cout.flush();
            return Complain(near.error().message);
        }
        if (json)
            std::cout << (first ? "\n" : ",\n") << "{\"id\":" << n.id << ",\"distance\":" << Distance(n.distance)
                      << ",\"name\":" << JsonString(near->row.name) << '}';
        else
            std::cout << n.id << '\t' << Distance(n.distance) << '\t' << near->row.name << '\n';
        first = false;
    }
    if (json) std::cout << (first ? "]\n" : "\n]\n");
    std::cout.flush();
    TellLeftOut(*sounds);
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// Prints groups of sounds that SameValues puts together. Each group is an inner array in JSON, and
// a block of lines in the text form.
int RunDuplicates(Args args) {
    Library library(args);
    const bool json = args.Flag("--json");
    args.Operands(0);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<picture::SoundSet> sounds = picture::ReadSounds(*lib);
    if (!sounds) return Complain(sounds.error().message);

    if (json) std::cout << '[';
    bool firstGroup = true;
    for (const std::vector<SoundId>& group : picture::SameValues(*sounds)) {
        // For text, the first group starts at once and a later one after a blank line. For JSON,
        // two groups come out as "[", a line with "[...],", a line with "[...]" and the closing
        // "]".
        std::cout << (json ? (firstGroup ? "\n[" : ",\n[") : (firstGroup ? "" : "\n"));
        bool first = true;
        for (const SoundId id : group) {
            const LibraryResult<LibrarySound> sound = lib->Get(id);
            if (!sound) return Complain(sound.error().message);
            if (json)
                std::cout << (first ? "" : ",") << "{\"id\":" << id << ",\"name\":" << JsonString(sound->row.name) << '}';
            else
                std::cout << id << '\t' << sound->row.name << '\n';
            first = false;
        }
        if (json) std::cout << ']';
        firstGroup = false;
    }
    if (json) std::cout << (firstGroup ? "]\n" : "\n]\n");
    std::cout.flush();
    TellLeftOut(*sounds);
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// Draws the library's sounds into a picture file. Size and file name are checked before the
// library is opened, because reading all its sounds is the long part.
int RunMap(Args args) {
    Library library(args);
    OutputTarget out = TakeOutput(args);
    const PictureSize size = ParseSize(args.Value("--size"), {1200, 900});
    args.Operands(0);
    if (!out.path) Fail("map needs -o PICTURE, the PNG file to write");
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    out.library = lib->Path();
    const LibraryResult<picture::SoundSet> sounds = picture::ReadSounds(*lib);
    if (!sounds) return Complain(sounds.error().message);
    // Only a warning: the empty picture is still written, and the exit status depends on the
    // writing alone.
    if (sounds->Size() == 0) std::cerr << "pelorin-cli: the library holds no sound; the map is empty\n";
    TellLeftOut(*sounds);
    std::string error;
    return WriteMapPicture(*sounds, size, out, error) ? 0 : Complain(error);
}

// Sound IDs, at least one.
std::vector<SoundId> SomeIds(const std::vector<std::string>& operands, const std::string& command) {
    // The command's name is passed in for this message, so RunLists can give "lists add" or "lists
    // remove" and the user reads the words they typed.
    if (operands.empty()) Fail(command + " takes one or more sound IDs");
    std::vector<SoundId> ids;
    for (const std::string& operand : operands) ids.push_back(ParseId(operand));
    return ids;
}

// The exit status for a command that changes something and prints nothing when it succeeds.
int Done(const LibraryResult<void>& done) {
    return done ? 0 : Complain(done.error().message);
}

// Adds and removes tags on all the given sounds. Both lists go to the library in a single call,
// and either of them may be empty, but not both.
int RunTag(Args args) {
    Library library(args);
    const std::vector<std::string> add = args.Values("--add");
    const std::vector<std::string> remove = args.Values("--remove");
    const std::vector<SoundId> ids = SomeIds(args.Rest(), "tag");
    if (add.empty() && remove.empty()) Fail("tag needs --add TAG or --remove TAG");
    SoundLibrary* lib = library.Open(true);
    if (lib == nullptr) return 1;
    return Done(lib->Tag(ids, add, remove));
}

const char* KindName(LabelKind kind) {
    switch (kind) {
        case LabelKind::Tag:
            return "tag";
        case LabelKind::Feature:
            return "feature";
        case LabelKind::Category:
            return "category";
    }
    // Reached only by a value outside the enumeration. Without a default label in the switch, a
    // compiler can warn when a new kind is added and has no name here.
    return "tag";
}

// Lists the labels in use with the number of sounds for each. The kind stands in each line because
// a tag, a feature and a category may share one name.
int RunTags(Args args) {
    Library library(args);
    const bool json = args.Flag("--json");
    args.Operands(0);
    SoundLibrary* lib = library.Open();
    if (lib == nullptr) return 1;
    const LibraryResult<std::vector<LabelCount>> counts = lib->LabelCounts();
    if (!counts) return Complain(counts.error().message);
    if (json) std::cout << '[';
    for (std::size_t i = 0; i < counts->size(); ++i) {
        const LabelCount& c = (*counts)[i];
        if (json)
            std::cout << (i ? "," : "") << "{\"kind\":\"" << KindName(c.kind) << "\",\"name\":" << JsonString(c.name)
                      << ",\"count\":" << c.count << '}';
        else
            std::cout << KindName(c.kind) << '\t' << OneLine(c.name) << '\t' << c.count << '\n';
    }
    if (json) std::cout << "]\n";
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// The values are matched by position, so their order has to follow the fields of CategorizedSound.
// Two fields of the same type could be swapped without an error from the compiler.
picture::CategorizedSound Categorized(const CategoryCandidate& c) {
    return {c.id, c.name, c.origin, c.values, c.category};
}

// Does one of three things: --set stores a category for the given sounds, --evaluate measures the
// suggestions against the categories already accepted, and without either it shows each sound's
// category or a suggestion. Suggestions are only printed, never stored.
int RunCategorize(Args args) {
    Library library(args);
    const std::optional<std::string> set = args.Value("--set");
    const bool json = args.Flag("--json");
    const bool evaluate = args.Flag("--evaluate");
    std::vector<SoundId> ids;
    for (const std::string& operand : args.Rest()) ids.push_back(ParseId(operand));
    if (set && evaluate) Fail("--set and --evaluate exclude each other");
    if (set && ids.empty()) Fail("--set takes the IDs of the sounds to categorize");
    if (evaluate && !ids.empty()) Fail("--evaluate looks at every categorized sound; it takes no IDs");
    // Only --set changes the library, so the other two forms open it just for reading.
    SoundLibrary* lib = library.Open(set.has_value());
    if (lib == nullptr) return 1;

    if (set) {
        // A category of the set in its own spelling; another word as typed,
        // for the user's own categories.
        const std::optional<std::string_view> known = picture::CategoryNamed(*set);
        return Done(lib->SetCategory(ids, known ? std::string(*known) : *set));
    }
    const LibraryResult<std::vector<CategoryCandidate>> all = lib->CategoryCandidates();
    if (!all) return Complain(all.error().message);
    if (evaluate) {
        std::vector<picture::CategorizedSound> categorized;
        // Sounds without a category are left out, as there is nothing to compare a suggestion for
        // them with.
        for (const CategoryCandidate& c : *all)
            if (!c.category.empty()) categorized.push_back(Categorized(c));
        if (categorized.empty())
            return Complain("no sound in the library has a category to measure the suggestions by");
        const picture::CategoryEvaluation e = picture::EvaluateSuggestions(categorized);
        char percent[16];
        // The accuracy is a share, turned into a percentage with one decimal: 0.875 gives "87.5".
        // JSON and text print the same rounded value.
        std::snprintf(percent, sizeof percent, "%.1f", 100.0 * e.Accuracy());
        // The text derives two figures from the counts. With 60 sounds, 50 suggestions and 30 of
        // these from the name, it reports 50 - 30 = 20 from the nearest sounds and 60 - 50 = 10
        // without a suggestion.
        if (json)
            std::cout << "{\"sounds\":" << e.sounds << ",\"suggested\":" << e.suggested << ",\"right\":" << e.right
                      << ",\"byName\":" << e.byName << ",\"byNameRight\":" << e.byNameRight
                      << ",\"accuracy\":" << percent << "}\n";
        else
            std::cout << "suggestions right for " << e.right << " of " << e.sounds << " categorized sounds (" << percent
                      << " %), each suggested from the others; " << e.byName << " from the name (" << e.byNameRight
                      << " right), " << (e.suggested - e.byName) << " from the nearest sounds, "
                      << (e.sounds - e.suggested) << " without a suggestion\n";
        std::cout.flush();
        return std::cout ? 0 : Complain("cannot write to standard output");
    }

    // Filled from all categorized sounds of the library, even when only a few IDs were asked
    // about, so a suggestion rests on everything already accepted. It must be complete before the
    // first Suggest call below.
    picture::CategoryGuide guide;
    for (const CategoryCandidate& c : *all)
        if (!c.category.empty()) guide.Add(c.id, c.values, c.category);
    std::vector<CategoryCandidate> asked;
    if (ids.empty()) {
        // Without IDs: the sounds that have no category yet.
        for (const CategoryCandidate& c : *all)
            if (c.category.empty()) asked.push_back(c);
    } else {
        // Sounds named by ID are shown even if they already have a category; they then appear as
        // accepted.
        const LibraryResult<std::vector<CategoryCandidate>> some = lib->CategoryCandidates(ids);
        if (!some) return Complain(some.error().message);
        asked = *some;
    }
    if (json) std::cout << '[';
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const CategoryCandidate& c = asked[i];
        std::string category = c.category;
        const char* from = nullptr;  // where a suggestion came from; null: accepted, or none
        // An accepted category is never replaced by a suggestion. When there is no suggestion
        // either, the category stays empty and `from` null, which is what tells "none" apart
        // below.
        if (category.empty()) {
            if (const auto s = guide.Suggest(c.id, c.name, c.origin, c.values)) {
                category = s->category;
                from = s->source == picture::CategorySuggestion::Source::Name ? "name" : "neighbours";
            }
        }
        if (json) {
            std::cout << (i ? "," : "") << "{\"id\":" << c.id
                      << ",\"category\":" << (category.empty() ? std::string("null") : JsonString(category))
                      << ",\"accepted\":" << (c.category.empty() ? "false" : "true")
                      << ",\"from\":" << (from ? JsonString(from) : std::string("null")) << '}';
        } else {
            // The order of the tests matters: `from` is null for accepted sounds too, so testing
            // it first would report them as "none".
            const char* state = !c.category.empty()                ? "accepted"
                                : from == nullptr                  ? "none"
                                : std::string_view(from) == "name" ? "suggested from the name"
                                                                   : "suggested from the nearest sounds";
            std::cout << c.id << '\t' << OneLine(category) << '\t' << state << '\n';
        }
    }
    if (json) std::cout << "]\n";
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// Handles `lists` and its actions. The command line is checked for the chosen action first, then
// the library is opened in the mode that action needs, and last comes the one call that does the
// work.
int RunLists(Args args) {
    Library library(args);
    const bool json = args.Flag("--json");
    const std::optional<std::string> to = args.Value("--to");
    OutputTarget out = TakeOutput(args);
    std::vector<std::string> operands = args.Rest();
    // The operands are read as action, NAME and the rest: `add Bass 3 5` gives the action "add",
    // the name "Bass" and the IDs 3 and 5. Without operands the action is empty, which means
    // showing all lists.
    const std::string action = operands.empty() ? std::string() : operands.front();
    if (!operands.empty()) operands.erase(operands.begin());
    if (action.empty()) {
        operands.clear();
    } else if (operands.empty()) {
        Fail("lists " + action + " takes the list's NAME");
    }
    const std::string name = operands.empty() ? std::string() : operands.front();
    const std::vector<std::string> rest =
        operands.empty() ? operands : std::vector<std::string>(operands.begin() + 1, operands.end());
    const bool known = action.empty() || action == "add" || action == "show" || action == "move" ||
                       action == "remove" || action == "export" || action == "delete";
    if (!known) Fail("unknown lists command '" + action + "' (add, show, move, remove, export, delete)");
    // The options were taken above whatever the action is, so each has to be refused where it has
    // no meaning; otherwise it would be dropped without a word.
    if (json && !action.empty() && action != "show") Fail("--json goes with lists and lists show");
    if (to && action != "move") Fail("--to goes with lists move");
    if (out.path && action != "export") Fail("-o goes with lists export");
    if ((action.empty() || action == "show" || action == "export" || action == "delete") && !rest.empty())
        Fail("unexpected argument '" + rest.front() + "'");
    // Decides how the library is opened, so an action added later that changes a list must be
    // named here as well.
    const bool writes = action == "add" || action == "move" || action == "remove" || action == "delete";
    std::vector<SoundId> ids;
    if (action == "add" || action == "remove") ids = SomeIds(rest, "lists " + action);
    if (action == "move") {
        if (rest.size() != 1) Fail("lists move takes the list's NAME and one sound ID");
        if (!to) Fail("lists move needs --to N, the place to move to (1 = first)");
        // Move uses the same vector as add and remove, but with exactly one ID in it, which makes
        // the front() call below valid.
        ids = {ParseId(rest.front())};
    }
    if (action == "export" && !out.path) Fail("lists export needs -o FILE");
    SoundLibrary* lib = library.Open(writes);
    if (lib == nullptr) return 1;

    if (action == "add") return Done(lib->AddToList(name, ids));
    if (action == "remove") return Done(lib->RemoveFromList(name, ids));
    if (action == "delete") return Done(lib->DeleteList(name));
    // Places count from 1. Zero, a negative number or text is refused by ParseNumber before the
    // list is touched.
    if (action == "move")
        return Done(lib->MoveInList(name, ids.front(), ParseNumber<std::int64_t>(*to, "--to", 1, INT64_MAX)));
    if (action == "export") {
        const LibraryResult<std::vector<SoundId>> sounds = lib->ListSounds(name);
        if (!sounds) return Complain(sounds.error().message);
        if (sounds->empty()) return Complain("the list \"" + name + "\" holds no sound to export");
        // Tells the output options which file is the open library, as in RunExport.
        out.library = lib->Path();
        const LibraryResult<std::size_t> written = lib->ExportSyx(*sounds, *out.path, out.Options());
        return written ? 0 : Complain(written.error().message);
    }
    if (action == "show") {
        const LibraryResult<std::vector<SoundId>> sounds = lib->ListSounds(name);
        if (!sounds) return Complain(sounds.error().message);
        if (json) std::cout << '[';
        // In JSON the IDs stand on one line with commas between them: 3 and 5 give "[3,5]". As
        // text each ID has its own line, which suits other tools.
        for (std::size_t i = 0; i < sounds->size(); ++i)
            std::cout << (json && i ? "," : "") << (*sounds)[i] << (json ? "" : "\n");
        if (json) std::cout << "]\n";
    } else {
        const LibraryResult<std::vector<SoundListInfo>> lists = lib->Lists();
        if (!lists) return Complain(lists.error().message);
        if (json) std::cout << '[';
        for (std::size_t i = 0; i < lists->size(); ++i) {
            const SoundListInfo& l = (*lists)[i];
            if (json)
                std::cout << (i ? "," : "") << "{\"name\":" << JsonString(l.name) << ",\"count\":" << l.count << '}';
            else
                std::cout << OneLine(l.name) << '\t' << l.count << '\n';
        }
        if (json) std::cout << "]\n";
    }
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

}  // namespace

// Splits off the command's name and passes the other arguments on. They are moved into the chosen
// function, which is sound because each branch returns at once and no later one sees them.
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
    if (command == "backup") return RunBackup(std::move(rest));
    if (command == "repair") return RunRepair(std::move(rest));
    if (command == "merge") return RunMerge(std::move(rest));
    if (command == "remake") return RunRemake(std::move(rest));
    if (command == "similar") return RunSimilar(std::move(rest));
    if (command == "duplicates") return RunDuplicates(std::move(rest));
    if (command == "map") return RunMap(std::move(rest));
    if (command == "check") return RunCheck(std::move(rest));
    if (command == "tag") return RunTag(std::move(rest));
    if (command == "tags") return RunTags(std::move(rest));
    if (command == "categorize") return RunCategorize(std::move(rest));
    if (command == "lists") return RunLists(std::move(rest));
    // The function has no return after this, so it relies on Fail not coming back.
    Fail("unknown library command '" + command + "' (see pelorin-cli library --help)");
}

// Stores sounds for a command that has just made or received them. It reports through the bool and
// `error` in place of an exit status, so the caller decides what a failed keep means for its own
// result.
bool KeepSounds(const std::optional<std::string>& libraryPath, const std::vector<NewSound>& sounds,
                std::string& error) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened =
        SoundLibrary::Open(libraryPath.value_or(DefaultLibraryPath()));
    if (!opened) {
        error = opened.error().message;
        return false;
    }
    // A keep into an unchanged file need not check it again.
    (*opened)->RememberChecks(CheckRecordFolder());
    const LibraryResult<std::vector<Stored>> stored = (*opened)->StoreAll(sounds);
    // Asked before the result of the storing is looked at, so a backup problem is told in both
    // cases. It is only a warning and does not turn a successful keep into a failure.
    const std::string backup = (*opened)->TakeBackupProblem();
    if (!backup.empty()) std::cerr << "pelorin-cli: warning: " << backup << '\n';
    if (!stored) {
        error = stored.error().message;
        return false;
    }
    return true;
}

// Fills a set of sounds with their IDs, from IDs given directly or from the stars, a list or a
// tag. The set may be partly filled when this returns false, so a caller may use it only after
// true.
bool ReadLikeSet(const std::optional<std::string>& libraryPath, const LikeSource& source, LikeSet& set,
                 std::string& error) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened =
        SoundLibrary::Open(libraryPath.value_or(DefaultLibraryPath()));
    if (!opened) {
        error = opened.error().message;
        return false;
    }
    SoundLibrary& library = **opened;
    set.ids = source.ids;
    // Starts as a successful empty result, so that the check below passes when the source names
    // only IDs.
    LibraryResult<std::vector<SoundId>> named = std::vector<SoundId>{};
    // Each source that is set replaces the result of the one before: a tag wins over a list, and a
    // list over the stars.
    if (source.starred) named = library.StarredIds();
    if (source.list) named = library.ListSounds(*source.list);
    if (source.tag) {
        // Newest first, as `library list --tag` lists them.
        ListQuery query;
        query.labels = {*source.tag};
        named = library.FoundIds(query);
    }
    if (!named) {
        error = named.error().message;
        return false;
    }
    // The IDs found replace those copied from the source. Without this condition the empty
    // starting value would wipe out IDs given directly.
    if (source.starred || source.list || source.tag) set.ids.assign(named->begin(), named->end());
    // Reads the sounds in the order of the IDs, so that position i in both vectors means the same
    // sound. One unreadable sound fails the whole set, and SoundsOf has then already written the
    // reason into `error`.
    std::optional<std::vector<Sound>> sounds = SoundsOf(**opened, set.ids, error);
    if (!sounds) return false;
    set.sounds = std::move(*sounds);
    return true;
}
