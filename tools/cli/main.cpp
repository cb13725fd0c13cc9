// pelorin-cli: the patch engine from the command line, for scripting, batch
// work and checking what the window would send.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Breed.h"
#include "CliArgs.h"
#include "CliIo.h"
#include "LocalDate.h"
#include "LibraryCommands.h"
#include "LibraryPath.h"
#include "LikeModel.h"
#include "Locks.h"
#include "MidiCommands.h"
#include "Morph.h"
#include "Randomize.h"
#include "PelorinVersion.h"
#include "PictureCommands.h"
#include "ParamTable.h"
#include "Sound.h"
#include "SoundFeatures.h"
#include "SoundPrint.h"
#include "SynthExchange.h"

namespace {

// One row of the table behind both the lookup of a command and its help. The two flags only add
// notes to the help text and change nothing in how a command runs. A new row also needs its own
// branch in Run, because Run hands a name it does not test for to RunSend.
struct Command {
    const char* name;
    const char* synopsis;  // what follows the name
    const char* summary;   // one line for the overview
    const char* details;   // the rest of its --help
    bool readsFile = false;  // its --help ends with what FILE may hold
    bool writes = false;     // ... and with where its messages go
};

// Starts with a newline because the text before it ends with one, which leaves a blank line
// between the two. The general usage and the help of single commands share this text, so it must
// fit every command whose row sets readsFile.
constexpr const char* kFileNote =
    "\n"
    "FILE is raw SysEx (.syx) or the hex lines this tool prints; - reads standard\n"
    "input. Every byte must belong to a sound: a stray byte, a message cut short or\n"
    "one that is not a sound is an error that names its place, and nothing is done.\n";

constexpr const char* kOutputNote =
    "\n"
    "With -o FILE the messages are written as raw SysEx (.syx); otherwise each goes\n"
    "to standard output as one line of hex bytes. -o - writes the raw SysEx to\n"
    "standard output; a FIFO, a device or a symlink's target is written into. An\n"
    "existing file is replaced only with --force, whole or not at all; a folder or\n"
    "the sound library's own files are never written.\n";

// The rows appear in the general usage in this order. A synopsis or summary of several lines
// carries the indent of its own continuation lines. Defaults and limits are typed into the text by
// hand, so a change in the code must be made here too: 468x96 and 360x500 stand again in Run, the
// 7 children in RunBreed, and the upper limits in the ParseNumber calls.
constexpr Command kCommands[] = {
    {"init", "[-o FILE [--force]]", "the message of a freshly built patch",
     "\nThe message of a freshly built patch (\"Init Patch\").\n", /*readsFile=*/false, /*writes=*/true},
    {"randomize",
     "[--seed N] [--morph LIST | --no-morph] [--date YY/MM/DD] [--count K]\n"
     "                          [--from FILE [--lock LIST] [--amount P]] [-o FILE [--force]]\n"
     "                          [--keep [--library FILE]]\n"
     "       pelorin-cli randomize --like ID... | --like-starred | --like-tag TAG |\n"
     "                          --like-list NAME [--amount P] [--seed N]\n"
     "                          [--morph LIST | --no-morph] [--date YY/MM/DD] [--count K]\n"
     "                          [--from FILE [--lock LIST]] [-o FILE [--force]]\n"
     "                          [--keep] [--library FILE]",
     "new random sounds, variations of one, or sounds like a set of liked ones",
     "\n"
     "New random sounds, drawn as the window's Randomize draws them.\n"
     "\n"
     "  --seed N         the calendar time (seconds since 1970) at which the window\n"
     "                   would have built its patch: the same N, the same sounds\n"
     "  --morph LIST     draw only these morph groups, a comma list of\n"
     "                   wheel,aftertouch,velocity,keyboard (default: all four)\n"
     "  --no-morph       hold every morph amount at 0\n"
     "  --date YY/MM/DD  the date in the names (default: today); YY stands for 20YY\n"
     "  --count K        K sounds in a row, 1 to 100000 (default 1)\n"
     "  --from FILE      start from the one sound in FILE: every sound made is\n"
     "                   drawn from it anew\n"
     "  --lock LIST      keep these rows of the --from sound: a comma list of row\n"
     "                   numbers (0-233, as decode numbers them), ranges (11-15) and\n"
     "                   section names (listed below)\n"
     "  --amount P       move only P % (0-100) of the way from the --from sound to a\n"
     "                   random one (Vary); below 100 the names end in VAR\n"
     "  --keep           keep the sounds made in the sound library too\n"
     "  --library FILE   the library for --keep and --like (default: PELORIN_LIBRARY,\n"
     "                   else the one the window uses)\n"
     "\n"
     "Randomize like these: with --like ID... (sound numbers from `pelorin-cli\n"
     "library list`, at least three), --like-starred (every starred sound),\n"
     "--like-tag TAG (every sound with the tag, feature or category, newest first)\n"
     "or --like-list NAME (the list's sounds in its order), each sound is drawn\n"
     "from what that set has in common. Each row follows the set's\n"
     "own spread of values, and rows that move together in the set move together\n"
     "in the new sounds; a set of unlike kinds of sound gives sounds of one kind or\n"
     "another, not halfway between. --amount P (0-100, default 0) is the closeness:\n"
     "how far each sound moves towards the set's sound nearest to it. --seed N may\n"
     "be any number to 4294967295: the same seed and set give the same sounds.\n"
     "Sounds kept with --keep remember the set, so `library remake` makes them\n"
     "again. The names read YY/MM/DD-n RND.\n",
     /*readsFile=*/false, /*writes=*/true},
    {"panic", "FILE [-o FILE [--force]]", "the quiet \"!Panic!\" version of each sound in FILE",
     "\nThe quiet \"!Panic!\" version of each sound in FILE.\n", /*readsFile=*/true, /*writes=*/true},
    {"breed",
     "FILE... [--count N] [--amount P] [--lock LIST] [--seed S]\n"
     "                          [--morph LIST | --no-morph] [--date YY/MM/DD] [-o FILE]",
     "children of the sounds in the FILEs, bred as Evolve breeds them",
     "\n"
     "Children of the sounds in the FILEs, 1 to 4 in all: the first sound is the\n"
     "first-ranked parent, the next the second, and so on. As the window's Evolve\n"
     "breeds them, each row of a child is taken from one parent, chosen with the\n"
     "weights 3, 2, 1 and 1 by rank, then moved P % of the way towards a random\n"
     "sound; locked rows keep the first parent's values. The names read\n"
     "YY/MM/DD-n EVO.\n"
     "\n"
     "  --count N        children 1 to N of the seed's run, 1 to 1000 (default 7:\n"
     "                   the children of an Evolve generation of 8 tiles)\n"
     "  --amount P       how far towards the random sound, 0 to 100 (default 25)\n"
     "  --lock LIST      rows every child keeps from the first parent: row numbers,\n"
     "                   ranges (11-15) and section names (listed below)\n"
     "  --seed S         0 to 4294967295 (default: the calendar time); the same seed,\n"
     "                   parents and options give the same children, byte for byte\n"
     "  --morph LIST     the morph groups the random sound may move, a comma list of\n"
     "                   wheel,aftertouch,velocity,keyboard (default: all four)\n"
     "  --no-morph       hold every morph amount at 0 in the random sound\n"
     "  --date YY/MM/DD  the date in the names (default: today)\n",
     /*readsFile=*/true, /*writes=*/true},
    {"morph", "A B --at P [-o FILE]", "the sound P % of the way from sound A to sound B",
     "\n"
     "The sound P % (0 to 100) of the way from the sound in file A to the one in\n"
     "file B, as the window's Morph makes it: a row that is an amount becomes\n"
     "a + (b - a) * P / 100, cut off towards a; a row that is a choice (a waveform,\n"
     "a mode, on or off) is A's below 50 % and B's from 50 %. The name is\n"
     "\"MORPH P\". Each file holds one sound.\n",
     /*readsFile=*/true, /*writes=*/true},
    {"diff", "A B [--json]", "the rows in which the sounds in files A and B differ",
     "\n"
     "The rows in which the sound in file A and the one in file B differ: a line\n"
     "\"name<TAB>NAME A<TAB>NAME B\" when the names differ, then one line\n"
     "\"INDEX<TAB>LABEL<TAB>A<TAB>B\" a row (the checksum, which follows from the\n"
     "others, is left out). Nothing when they are the same. With --json, one JSON\n"
     "object: {\"names\":[A,B],\"namesDiffer\":BOOL,\"rows\":[{\"index\",\"label\",\"a\",\"b\"}]}.\n"
     "Each file holds one sound; the exit status is 0 either way.\n",
     /*readsFile=*/true},
    {"decode", "FILE [--json]", "the name and all 234 parameters of each sound in FILE",
     "\n"
     "The name and all 234 parameters of each sound in FILE: a line \"name<TAB>NAME\"\n"
     "(characters that do not print show as ?), then one line \"INDEX<TAB>LABEL<TAB>VALUE\"\n"
     "a parameter. With --json, one JSON object a sound, one a line.\n",
     /*readsFile=*/true},
    {"features", "FILE [--json]", "what a musician filters by, read from the values of each sound in FILE",
     "\n"
     "The features of each sound in FILE, read from its values: one line\n"
     "\"NAME<TAB>FEATURE FEATURE ...\" a sound (characters that do not print show as ?).\n"
     "With --json, one JSON array of {\"name\":NAME,\"features\":[FEATURE,...]}.\n"
     "\n"
     "mono, legato, glide, unison, arp and chord are the voice switches as set\n"
     "(glide: \"Glide Mode\" On or Auto). The others read the shapes: soft-attack\n"
     "(amp attack 60 or more, about 0.11 s), long-release (amp release 77 or more,\n"
     "about 1 s), percussive (amp sustain 8 or less, amp decay 64 or less, no soft\n"
     "attack), sustained (amp sustain 64 or more), moving-filter (filter envelope\n"
     "amount 32 or more, or an LFO on the filter at 32 or more), pitch-lfo (an LFO\n"
     "on an oscillator at 32 or more) and resonant (resonance 96 or more).\n",
     /*readsFile=*/true},
    {"card", "FILE -o PICTURE [--size WxH]", "a small picture of all the rows of the sound in FILE",
     "\n"
     "A PNG picture of the one sound in FILE: each section a band in its own colour,\n"
     "each row a bar as high as its value within its range (morph amounts grow up or\n"
     "down from the middle). The oscillators to the voice on the first line, the four\n"
     "morph groups on the second. Equal sounds give equal pictures.\n"
     "\n"
     "  -o PICTURE  the PNG file to write\n"
     "  --size WxH  its size in pixels, 16 to 8000 each (default 468x96)\n",
     /*readsFile=*/true},
    {"envelopes", "FILE -o PICTURE [--size WxH]", "the envelopes and LFOs of the sound in FILE as curves",
     "\n"
     "A PNG picture of the one sound in FILE: the amp, filter and mod envelopes and\n"
     "the two LFOs, one above the other. An envelope's stages are as wide as their\n"
     "sliders are high (so its time runs logarithmically, from about 0.5 ms to 45 s\n"
     "a stage), with the key let go at the dashed line; the filter and mod envelopes\n"
     "are scaled by their amounts. An LFO shows its shape and amount, more cycles\n"
     "the faster it runs, and its rate.\n"
     "\n"
     "  -o PICTURE  the PNG file to write\n"
     "  --size WxH  its size in pixels, 16 to 8000 each (default 360x500)\n",
     /*readsFile=*/true},
    {"ports", "", "the MIDI input and output devices",
     "\nOne line a MIDI device: in or out, its MIDI system, its name.\n"},
    {"receive", "--in NAME --out NAME [-o FILE [--force]] [--keep [--library FILE]] [--trace]",
     "asks the synth for its current sound",
     "\n"
     "Asks the synth on MIDI Out NAME for its current sound and waits for the answer\n"
     "on MIDI In NAME. NAME picks the one device whose name contains it, ignoring\n"
     "case (see the ports command).\n"
     "\n"
     "  --keep          keep the sound in the sound library too\n"
     "  --library FILE  the library for --keep (default: PELORIN_LIBRARY, else the\n"
     "                  one the window uses)\n"
     "  --trace         every MIDI message out and in on standard error: time,\n"
     "                  direction, length, first bytes\n",
     /*readsFile=*/false, /*writes=*/true},
    {"send", "FILE --out NAME [--gap MS] [--verify --in NAME] [--trace]", "sends every sound in FILE to the synth",
     "\n"
     "Sends every sound in FILE to the synth on MIDI Out NAME, after reading all of\n"
     "FILE: a fault in it sends nothing. NAME picks the one device whose name\n"
     "contains it, ignoring case (see the ports command). Sounds go no faster than\n"
     "a MIDI cable carries them; if one does not go out, the send stops and says\n"
     "how many did.\n"
     "\n"
     "  --gap MS  the pause after each sound, for the synth to store it: 0 to 10000\n"
     "            milliseconds (default 20)\n"
     "  --verify  after each sound, ask the synth (answering on MIDI In NAME) for\n"
     "            the sound it holds and compare it value by value; a check that\n"
     "            gets no answer is tried once more, the sound sent again. The\n"
     "            last line says \"sent K of N, verified V\"\n"
     "  --trace   every MIDI message out and in on standard error\n",
     /*readsFile=*/true},
    {"play", "--out NAME [--note N] [--velocity V] [--ms T] [--channel C] [--trace]",
     "plays a test note, to hear the synth's sound",
     "\n"
     "Plays one note on the synth on MIDI Out NAME: Note On, T milliseconds, Note Off.\n"
     "\n"
     "  --note N      0 to 127 (default 60, middle C)\n"
     "  --velocity V  1 to 127 (default 100)\n"
     "  --ms T        1 to 60000 (default 500)\n"
     "  --channel C   MIDI channel 1 to 16 (default 1)\n"
     "  --trace       every MIDI message out on standard error\n"},
    {"library", "COMMAND [options] [--library FILE]",
     "the sound library: list, import, export, star, show, backup, repair, merge, remake, similar, duplicates, map,\n"
     "      tag, tags, categorize, lists",
     kLibraryDetails},
};

// The help text is a fixed literal and cannot follow the constant, so the build stops when the two
// part.
static_assert(SynthExchange::kDefaultGap == std::chrono::milliseconds(20), "send's help names the default gap");

// Matches the whole name, case included, and returns null for an unknown one, which both callers
// in main test before they use it. The pointer leads into the constant table, so it stays valid
// for the whole run.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The general usage: name, synopsis and summary of every row, then both notes once for all. A
// command with an empty synopsis, such as ports, gets no trailing space.
std::string Usage() {
    std::string text = "usage: pelorin-cli COMMAND [options]\n\n";
    for (const Command& c : kCommands)
        text += std::string("  ") + c.name + (*c.synopsis ? " " : "") + c.synopsis + "\n      " + c.summary + "\n";
    return text + kFileNote + kOutputNote +
           "\n"
           "pelorin-cli COMMAND --help tells more about one command; --version prints the\n"
           "version. A mistake in the options or the input gets one line on standard\n"
           "error and exit status 1.\n";
}

// The help of one command, put together as usage line, details, lock sections and the notes its
// flags ask for. The order matters, since the details of randomize and breed say that the section
// names are listed below.
std::string Usage(const Command& c) {
    const std::string name = c.name;
    std::string sections;
    if (name == "randomize" || name == "breed") {
        sections = "\nSections for --lock:";
        // The names come from the section table itself, so the help follows when a section is
        // added or renamed there.
        for (const nl3::SectionDef& def : nl3::kSections) sections.append(" ").append(def.name);
        sections += "\n";
    }
    return "usage: pelorin-cli " + name + (*c.synopsis ? " " : "") + c.synopsis + "\n" + c.details + sections +
           (c.readsFile ? kFileNote : "") + (c.writes ? kOutputNote : "");
}

// PELORIN_VERSION has to be a string literal, because it is joined to its neighbours by plain
// literal concatenation.
constexpr const char* kVersion = "pelorin-cli " PELORIN_VERSION "\n";

// The library reads the same list back from a sound's origin.
MorphSwitches ParseMorph(const std::string& list) {
    const std::optional<MorphSwitches> morph = MorphFromText(list);
    // An empty list and a trailing comma are refused here whatever MorphFromText makes of them, so
    // "wheel," is a mistake and not the wheel alone. The test for empty stands before back(),
    // which must not be called on an empty string.
    if (!morph || list.empty() || list.back() == ',')
        Fail("--morph takes a comma list of wheel,aftertouch,velocity,keyboard, not '" + list + "'");
    return *morph;
}

// --morph LIST or --no-morph (they exclude each other); all four groups
// without either.
MorphSwitches ParseMorphOptions(const std::optional<std::string>& list, bool none) {
    // The contradiction is reported before either option is looked at, so neither silently wins.
    // Without both, the default-built switches stand for all four groups.
    if (list && none) Fail("--morph and --no-morph exclude each other");
    if (none) return MorphSwitches{false, false, false, false};
    return list ? ParseMorph(*list) : MorphSwitches{};
}

// --lock LIST: the rows that keep their values; none without it.
nl3::Locks ParseLocks(const std::optional<std::string>& list) {
    if (!list) return {};
    const nl3::LockList parsed = nl3::ParseLockList(*list);
    // The parser reports a mistake as text in its result, so the error has to be looked at before
    // the locks are used.
    if (!parsed.error.empty()) Fail("--lock: " + parsed.error);
    return parsed.locks;
}

// YY/MM/DD of a day that exists; YY stands for 20YY, as the names read.
bool IsCalendarDate(const std::string& text) {
    // The length test comes first because the indexes up to 7 below depend on it. It also makes
    // leading zeros compulsory: 24/5/7 is refused, 24/05/07 is taken.
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
    // The two() helper subtracts '0' without looking, so all six places must be known digits
    // before it is called.
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9') return false;
    const auto two = [&](std::size_t at) { return static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0')); };
    const std::chrono::year_month_day date{std::chrono::year{2000 + static_cast<int>(two(0))},
                                           std::chrono::month{two(3)}, std::chrono::day{two(6)}};
    // The calendar decides on month lengths and leap years: 24/02/29 passes because 2024 is a leap
    // year, while 23/02/29 and 24/04/31 do not.
    return date.ok();
}

// The common last step of the commands that make messages. The result is the exit status of the
// program, with Complain both printing the reason and supplying the status on failure.
int Output(const std::vector<Bytes>& messages, const OutputTarget& out) {
    std::string error;
    return WriteMessages(messages, out, error) ? 0 : Complain(error);
}

// Shows the pattern the other commands follow: options are taken out of `args` first, and what
// remains is then judged as operands. Asking for the operands earlier would count options among
// them. Here none are allowed.
int RunInit(Args args) {
    const OutputTarget out = TakeOutput(args);
    args.Operands(0);
    const Sound::Message message = Sound().ToMessage();
    return Output({Bytes(message.begin(), message.end())}, out);
}

// Turns a failed read into a UsageError, which main prints as one line. Callers therefore get the
// messages of the whole file or do not go on at all, and they rely on each message being a sound
// when they call value() on the result of FromMessage.
std::vector<Bytes> ReadPatches(const std::string& path) {
    std::vector<Bytes> messages;
    std::string error;
    if (!ReadPatchFile(path, messages, error)) throw UsageError{error};
    return messages;
}

// The one sound in the file at `path`; `what` names the operand in the message.
Sound OneSound(const std::string& path, const std::string& what) {
    const std::vector<Bytes> sounds = ReadPatches(path);
    // Both no sound and several are refused, and the count in the message tells which. Taking the
    // first of several silently would hide that the rest were ignored.
    if (sounds.size() != 1)
        Fail(what + " takes a file with one sound; " + path + " holds " + std::to_string(sounds.size()));
    return Sound::FromMessage(sounds.front().data(), sounds.front().size()).value();
}

// The set --like names: sound ids, each operand one id or a comma list.
std::vector<std::int64_t> ParseLikeIds(const std::vector<std::string>& operands) {
    std::vector<std::int64_t> ids;
    for (const std::string& operand : operands) {
        const std::optional<std::vector<std::int64_t>> items = IdListFromText(operand);
        // Besides text that is no list, this refuses a trailing comma and any number below 1. One
        // bad entry rejects the whole operand, and the message quotes it as typed.
        if (!items || items->empty() || operand.back() == ',' ||
            std::any_of(items->begin(), items->end(), [](std::int64_t id) { return id < 1; }))
            Fail("--like takes sound numbers from `pelorin-cli library list`, not '" + operand + "'");
        ids.insert(ids.end(), items->begin(), items->end());
    }
    return ids;
}

// randomize --like ...: `args` holds what RunRandomize did not take.
struct LikeChoice {
    bool ids = false;      // --like ID...
    bool starred = false;  // --like-starred
    std::optional<std::string> tag;   // --like-tag TAG
    std::optional<std::string> list;  // --like-list NAME
};

// Checks the choice of set, reads that set from the library, learns a model from it and draws
// `times` sounds. RunRandomize has already checked the date and the count; the seed and the amount
// still arrive as text and are parsed here. All option checks come before the library is read.
int RunRandomizeLike(const LikeChoice& choice, const std::vector<std::string>& operands,
                     const std::optional<std::string>& seed, const MorphSwitches& morph,
                     const std::optional<std::string>& date, std::uint64_t times, const std::optional<std::string>& from,
                     const nl3::Locks& locks, const std::optional<std::string>& amountText, const OutputTarget& out,
                     bool keep, const std::optional<std::string>& library) {
    const bool like = choice.ids;
    const bool starred = choice.starred;
    // Each choice counts as 0 or 1, so a sum above 1 means that two sets were asked for. The
    // caller comes here only when at least one is chosen, so exactly one remains after this line.
    if (int{like} + int{starred} + int{choice.tag.has_value()} + int{choice.list.has_value()} > 1)
        Fail("--like, --like-starred, --like-tag and --like-list exclude each other");
    // The caller passes on every leftover word once any set option is given, because --like needs
    // them as numbers. For the other three choices a leftover word is a mistake and is caught
    // here.
    if (!like && !operands.empty()) Fail("unexpected argument '" + operands.front() + "'");
    if (like && operands.empty()) Fail("--like takes the numbers of the sounds to learn from, at least three");
    const std::vector<std::int64_t> ids = like ? ParseLikeIds(operands) : std::vector<std::int64_t>();

    LikeSettings settings;
    // In this mode --amount is the closeness to the set and defaults to 0. It does not mean the
    // distance from a --from sound, as it does in a plain randomize.
    settings.closeness = amountText ? static_cast<int>(ParseNumber<std::uint64_t>(*amountText, "--amount", 0, 100)) : 0;
    settings.locks = locks;
    settings.morph = morph;
    // Fixed once for the whole run, so a run that passes midnight keeps one date in all its names
    // and in the settings stored with kept sounds.
    settings.dateText = date ? *date : LocalDateText(std::time(nullptr));
    const std::uint64_t seedValue =
        seed ? ParseNumber<std::uint64_t>(*seed, "--seed", 0, UINT32_MAX) : static_cast<std::uint64_t>(std::time(nullptr));
    // The sound handed to every draw as the starting point, whose locked rows are to be kept: the
    // one from --from, or a freshly built one. It is read before the library, so a bad file ends
    // the command first.
    const Sound shown = from ? OneSound(*from, "--from") : Sound();

    LikeSet set;
    std::string error;
    if (!ReadLikeSet(library, LikeSource{ids, starred, choice.tag, choice.list}, set, error)) return Complain(error);
    // Learning can refuse a set, for instance one with too few sounds. The model must not be used
    // before the test below, and the refusal then names the set in the user's own terms.
    const LikeLearned model = LearnLike(set.sounds);
    if (!model) {
        const std::string count = " (" + std::to_string(set.ids.size()) + ")";
        // The first choice that applies gives the wording. For --like the numbers themselves are
        // listed, so no count is added there.
        const std::string which = starred       ? "the starred sounds" + count
                                  : choice.tag  ? "the sounds tagged " + *choice.tag + count
                                  : choice.list ? "the list " + *choice.list + count
                                                : "sounds " + IdListText(set.ids);
        return Complain("cannot draw like " + which + ": " + model.error().message);
    }

    std::vector<Bytes> messages;
    std::vector<NewSound> kept;
    // Counts from 1, since this number is also stored as the sound's place in the run. No random
    // state is carried from one round to the next: each draw gets the same model, start and seed
    // and differs only by `i`.
    for (std::uint64_t i = 1; i <= times; ++i) {
        messages.push_back(MessageBytes(DrawLike(*model, shown, settings, seedValue, i)));
        if (keep) {
            // Records the set, the seed, the place and the settings, the same values that went
            // into the draw above. If DrawLike is given another input that changes the sound, it
            // has to be recorded here as well or the sound cannot be made again.
            LearnedFacts facts{set.ids, seedValue, static_cast<std::int64_t>(i), settings};
            kept.push_back({messages.back(), Origin::Learned(facts)});
        }
    }
    // The library comes before the output, so when keeping fails no messages are written. The
    // other way round does not hold: an output that fails later leaves the sounds in the library.
    if (keep && !KeepSounds(library, kept, error)) return Complain(error);
    return Output(messages, out);
}

// Handles three ways of drawing: plain, a variation of a --from sound, and a draw from a liked
// set, which branches off to RunRandomizeLike. All options are taken at the top because the words
// left over are judged afterwards, and the rules on which options go together need the full
// picture.
int RunRandomize(Args args) {
    const auto seed = args.Value("--seed");
    const auto morphList = args.Value("--morph");
    const bool noMorph = args.Flag("--no-morph");
    const auto date = args.Value("--date");
    const auto count = args.Value("--count");
    const auto from = args.Value("--from");
    const auto lockList = args.Value("--lock");
    const auto amountText = args.Value("--amount");
    OutputTarget out = TakeOutput(args);
    const bool keep = args.Flag("--keep");
    const auto library = args.Value("--library");
    const LikeChoice likeChoice{args.Flag("--like"), args.Flag("--like-starred"), args.Value("--like-tag"),
                                args.Value("--like-list")};
    const bool like = likeChoice.ids || likeChoice.starred || likeChoice.tag || likeChoice.list;
    // With a set option the leftover words are passed on, as they may be sound numbers. Without
    // one, any leftover word is an error.
    const std::vector<std::string> operands = like ? args.Rest() : args.Operands(0);
    // A library nobody reads or writes would otherwise be ignored without a word.
    if (library && !keep && !like) Fail("--library goes with --keep or --like");
    // The library the sounds are kept in or learned from is never what -o
    // writes over.
    if (keep || like) out.library = library.value_or(DefaultLibraryPath());
    // A refused output is known before anything is drawn or kept.
    if (out.path) {
        const WriteResult target = CheckWriteTarget(*out.path, out.Options());
        if (!target) Fail(target.Message());
    }

    const MorphSwitches morph = ParseMorphOptions(morphList, noMorph);
    // Locked rows and a variation are about a sound to start from.
    if (lockList && !from) Fail("--lock needs --from FILE: locked rows keep the values of that sound");
    // The liked sets are exempt because --amount means closeness there and needs no starting
    // sound. The --lock rule above has no such exception: even with a set, locked rows need a
    // sound to take their values from.
    if (amountText && !from && !like) Fail("--amount needs --from FILE: it varies that sound");
    const nl3::Locks locks = ParseLocks(lockList);
    if (like) {
        // Checked before the branch, since RunRandomizeLike takes the date as given.
        if (date && !IsCalendarDate(*date)) Fail("--date takes a calendar date as YY/MM/DD, not '" + *date + "'");
        const std::uint64_t times = count ? ParseNumber<std::uint64_t>(*count, "--count", 1, 100000) : 1;
        return RunRandomizeLike(likeChoice, operands, seed, morph, date, times, from, locks, amountText, out, keep,
                                library);
    }
    // -1: no --amount, a plain Randomize.
    const int amount = amountText ? static_cast<int>(ParseNumber<std::uint64_t>(*amountText, "--amount", 0, 100)) : -1;
    if (date && !IsCalendarDate(*date)) Fail("--date takes a calendar date as YY/MM/DD, not '" + *date + "'");
    const std::uint64_t times = count ? ParseNumber<std::uint64_t>(*count, "--count", 1, 100000) : 1;

    // The seed stands for the calendar time the program starts its draws from.
    const std::time_t now = seed ? static_cast<std::time_t>(ParseNumber<std::uint64_t>(*seed, "--seed", 0, UINT32_MAX))
                                 : std::time(nullptr);
    std::optional<Sound> start;
    // Read once before the loop, so a file with no sound or several stops the command before
    // anything is drawn.
    if (from) start = OneSound(*from, "--from");
    // One generator serves the whole run and moves on with each sound. The third sound of a seed
    // can therefore only be reached by drawing the first two, unlike the draws from a liked set,
    // which take their number directly.
    Generator generator = Generator::Started(static_cast<std::uint32_t>(now));
    Sound sound;
    std::vector<Bytes> messages;
    messages.reserve(times);
    for (std::uint64_t i = 0; i < times; ++i) {
        // Puts the --from sound back before every draw, so each result is one step from it and not
        // a step from the previous result. Without --from, `sound` keeps the last result, and that
        // is what the next draw is given.
        if (start) sound = *start;
        // Built anew for each sound: without --date the clock is read every time, so names in a
        // run that passes midnight can carry two dates.
        const DrawSettings settings{morph, locks, date ? *date : LocalDateText(std::time(nullptr))};
        // Zero is a real amount and still goes through Vary; only the -1 that stands for no
        // --amount leads to a plain Randomize.
        if (amount >= 0) {
            const std::optional<Sound> varied = Vary(sound, amount, settings, generator);
            // The number was held to 0 to 100 when it was parsed, so this only keeps an empty
            // result from being used.
            if (!varied) Fail("--amount takes 0 to 100");
            sound = *varied;
        } else {
            sound = Randomize(sound, settings, generator);
        }
        messages.push_back(MessageBytes(sound));
    }
    if (keep) {
        // Each sound with what makes it again: the seed and its place in the run.
        std::vector<NewSound> sounds;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // The date is read back from the first 8 characters of the name in the finished
            // message, for example "24/05/17". Reading the clock again here could give another day
            // than the one the sound was drawn with.
            const std::string dateText(messages[i].begin() + nl3::kNameOffset, messages[i].begin() + nl3::kNameOffset + 8);
            // `now` is the seed in use, whether typed or taken from the clock, so a run without
            // --seed is recorded too. The index starts at 0 and the place at 1, so messages[0] is
            // sound 1.
            sounds.push_back({messages[i], Origin::Randomized(now, static_cast<std::int64_t>(i) + 1, morph, dateText)});
        }
        std::string error;
        // As with the liked sets, keeping comes first and a failure there means no output.
        if (!KeepSounds(library, sounds, error)) return Complain(error);
    }
    return Output(messages, out);
}




// Collects the parents from all the files, then lets BreedRun make the children in one call. The
// options are checked before any file is read.
int RunBreed(Args args) {
    const auto count = args.Value("--count");
    const auto amount = args.Value("--amount");
    const auto lockList = args.Value("--lock");
    const auto seed = args.Value("--seed");
    const auto morphList = args.Value("--morph");
    const bool noMorph = args.Flag("--no-morph");
    const auto date = args.Value("--date");
    const OutputTarget out = TakeOutput(args);
    const std::vector<std::string> files = args.Rest();
    // This only catches a command without files. The limit of four is on sounds and cannot be
    // tested until the files are read, since one file may hold several.
    if (files.empty()) Fail("breed takes the FILEs of 1 to 4 parent sounds");
    BreedSettings settings;
    settings.morph = ParseMorphOptions(morphList, noMorph);
    // Without the option, the amount that BreedSettings starts with stays in place; the help text
    // names that default.
    if (amount) settings.amount = static_cast<int>(ParseNumber<std::uint64_t>(*amount, "--amount", 0, 100));
    settings.locks = ParseLocks(lockList);
    if (date && !IsCalendarDate(*date)) Fail("--date takes a calendar date as YY/MM/DD, not '" + *date + "'");
    settings.dateText = date ? *date : LocalDateText(std::time(nullptr));
    const std::uint64_t children = count ? ParseNumber<std::uint64_t>(*count, "--count", 1, 1000) : 7;
    // Either source ends as 32 bits, the width BreedRun is given here. A typed seed is checked
    // against that width first, so it never loses digits.
    const auto seedValue = seed ? static_cast<std::uint32_t>(ParseNumber<std::uint64_t>(*seed, "--seed", 0, UINT32_MAX))
                                : static_cast<std::uint32_t>(std::time(nullptr));

    std::vector<Sound> parents;
    // The order decides the rank: files as typed, and within a file the sounds as they stand. With
    // a file of two sounds followed by a file of one, the second file holds the third-ranked
    // parent. Sorting or removing repeats here would change the children.
    for (const std::string& file : files)
        for (const Bytes& message : ReadPatches(file))
            parents.push_back(Sound::FromMessage(message.data(), message.size()).value());
    // Counts across all files, so files with three and two sounds make five parents and are
    // refused, though only two files were named.
    if (parents.size() > kMaxParents)
        Fail("breed takes 1 to 4 parent sounds; the FILEs hold " + std::to_string(parents.size()));
    if (parents.empty()) Fail("breed takes 1 to 4 parent sounds; the FILEs hold none");

    std::vector<Bytes> messages;
    for (const Sound& child : BreedRun(parents, settings, seedValue, children)) messages.push_back(MessageBytes(child));
    return Output(messages, out);
}

// The two files keep their typed order, since A is the end at 0 % and B the end at 100 %. Each may
// hold only one sound, which OneSound sees to.
int RunMorph(Args args) {
    const auto at = args.Value("--at");
    const OutputTarget out = TakeOutput(args);
    const std::vector<std::string> files = args.Rest();
    if (files.size() != 2) Fail("morph takes two FILEs, A and B");
    if (!at) Fail("morph needs --at P, from 0 to 100");
    const int t = static_cast<int>(ParseNumber<std::uint64_t>(*at, "--at", 0, 100));
    const Sound a = OneSound(files[0], "A");
    const Sound b = OneSound(files[1], "B");
    // Morph returns an optional result, and value() relies on `t` having been limited to 0 to 100
    // above. A wider range for --at would need a test here.
    return Output({MessageBytes(Morph(a, b, t).value())}, out);
}

// Compares in one step and prints afterwards, so both forms of output show the same rows in the
// same order. Finding differences is not a failure; the status tells only whether the output could
// be written.
int RunDiff(Args args) {
    const bool json = args.Flag("--json");
    const std::vector<std::string> files = args.Rest();
    if (files.size() != 2) Fail("diff takes two FILEs, A and B");
    const Sound a = OneSound(files[0], "A");
    const Sound b = OneSound(files[1], "B");
    const SoundDifferences d = Differences(a, b);
    if (json) {
        // JSON gets the names with odd bytes escaped, while the text form below shows the
        // printable version. Two names that differ only in characters that do not print can
        // therefore look alike in the text, though the name line still appears.
        std::cout << "{\"names\":[" << JsonString(a.Name()) << ',' << JsonString(b.Name())
                  << "],\"namesDiffer\":" << (d.name ? "true" : "false") << ",\"rows\":[";
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            const int row = d.rows[i];
            // The comma goes before every row but the first, so no rows give an empty array and
            // the last row has no comma after it.
            std::cout << (i ? "," : "") << "{\"index\":" << row << ",\"label\":" << JsonString(nl3::RowLabel(row))
                      << ",\"a\":" << a.Value(row) << ",\"b\":" << b.Value(row) << '}';
        }
        std::cout << "]}\n";
    } else {
        if (d.name)
            std::cout << "name\t" << nl3::PrintableName(a.NameField()) << '\t' << nl3::PrintableName(b.NameField())
                      << '\n';
        for (const int row : d.rows)
            std::cout << row << '\t' << nl3::RowLabel(row) << '\t' << a.Value(row) << '\t' << b.Value(row) << '\n';
    }
    // Output may still be waiting in the buffer, and a full disk or closed pipe can show up only
    // when it is pushed out. Testing the stream without the flush could report success for text
    // that was never written.
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// Gives one message for each sound read, in the same order. The whole file is read and converted
// before Output is called, so a fault in a later sound leaves no partial result.
int RunPanic(Args args) {
    const OutputTarget out = TakeOutput(args);
    const std::string path = args.Operands(1)[0];
    std::vector<Bytes> result;
    for (const Bytes& message : ReadPatches(path))
        result.push_back(MessageBytes(ApplyPanic(Sound::FromMessage(message.data(), message.size()).value())));
    return Output(result, out);
}

int RunDecode(Args args) {
    const bool json = args.Flag("--json");
    const std::string path = args.Operands(1)[0];
    // The file is read to its end before the loop starts, so a faulty sound at the end means that
    // none is printed.
    for (const Bytes& message : ReadPatches(path)) PrintSound(message, json);
    return 0;
}

// Works out the features from the values of each sound and never from its name. With --json the
// whole file becomes one array, unlike decode, which prints a separate object for each sound.
int RunFeatures(Args args) {
    const bool json = args.Flag("--json");
    const std::string path = args.Operands(1)[0];
    if (json) std::cout << '[';
    // Tells whether a comma is due before the next object. It is cleared at the end of each round,
    // so n sounds get n - 1 commas.
    bool first = true;
    for (const Bytes& message : ReadPatches(path)) {
        const Sound sound = Sound::FromMessage(message.data(), message.size()).value();
        const std::vector<std::string> features = nl3::FeatureNames(nl3::ReadFeatures(sound.Values()));
        if (json) {
            std::cout << (first ? "" : ",") << "{\"name\":" << JsonString(sound.Name()) << ",\"features\":[";
            for (std::size_t i = 0; i < features.size(); ++i) std::cout << (i ? "," : "") << JsonString(features[i]);
            std::cout << "]}";
        } else {
            // A sound without any feature still gets its line, the name and the tab with nothing
            // after it, so the lines match the sounds in the file one to one.
            std::cout << nl3::PrintableName(sound.NameField()) << '\t';
            for (std::size_t i = 0; i < features.size(); ++i) std::cout << (i ? " " : "") << features[i];
            std::cout << '\n';
        }
        first = false;
    }
    if (json) std::cout << "]\n";
    std::cout.flush();
    return std::cout ? 0 : Complain("cannot write to standard output");
}

// Serves both card and envelopes, which differ only in the picture drawn, the default size and the
// name used in messages. The caller passes that default size in, and --size replaces it as a
// whole.
int RunPicture(Args args, SoundPicture picture, PictureSize fallback) {
    const OutputTarget out = TakeOutput(args);
    const PictureSize size = ParseSize(args.Value("--size"), fallback);
    const std::string path = args.Operands(1)[0];
    const std::string command = picture == SoundPicture::Card ? "card" : "envelopes";
    // The commands that write messages fall back to hex lines on standard output without -o. A
    // picture has no such form, so the file is compulsory, and this is checked before the sound is
    // read.
    if (!out.path) Fail(command + " needs -o PICTURE, the PNG file to write");
    const Sound sound = OneSound(path, command);
    std::string error;
    return WriteSoundPicture(picture, sound.Values(), size, out, error) ? 0 : Complain(error);
}

// Leads from a table row to its function. Some commands get an Args object to take options from;
// the five for the MIDI devices and the library get the plain words and parse them themselves.
int Run(const Command& command, const std::vector<std::string>& args) {
    const std::string name = command.name;
    if (name == "init") return RunInit(Args(args));
    if (name == "randomize") return RunRandomize(Args(args));
    if (name == "panic") return RunPanic(Args(args));
    if (name == "decode") return RunDecode(Args(args));
    if (name == "breed") return RunBreed(Args(args));
    if (name == "morph") return RunMorph(Args(args));
    if (name == "diff") return RunDiff(Args(args));
    if (name == "features") return RunFeatures(Args(args));
    // These sizes are repeated in the help text of the two commands and have to change together
    // with it.
    if (name == "card") return RunPicture(Args(args), SoundPicture::Card, {468, 96});
    if (name == "envelopes") return RunPicture(Args(args), SoundPicture::Envelopes, {360, 500});
    if (name == "ports") return RunPorts(args);
    if (name == "receive") return RunReceive(args);
    if (name == "play") return RunPlay(args);
    if (name == "library") return RunLibrary(args);
    // Only send gets this far: the row comes from kCommands, and every other name in that table is
    // tested above. A command added to the table without a branch would end up here and be treated
    // as a send.
    return RunSend(args);
}

}  // namespace

// The first word picks the action and the rest belongs to it. Mistakes found anywhere below arrive
// as a UsageError and end as one line on standard error with status 1, while a command that runs
// to its end supplies its own status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Being called without a command is a mistake, so the usage goes to standard error with status
    // 1. When it is asked for with --help, the same text goes to standard output with status 0 and
    // can be piped.
    if (args.empty()) {
        std::cerr << Usage();
        return 1;
    }
    // A copy and not a reference, since the erase on the next line moves the other words down into
    // its place.
    const std::string word = args.front();
    args.erase(args.begin());
    try {
        if (word == "-h" || word == "--help" || word == "help") {
            if (args.empty()) {
                std::cout << Usage();
                return 0;
            }
            const Command* command = FindCommand(args.front());
            // The message quotes the last word: for "help send now" that is "now", the word too
            // many, and for a single unknown command the command itself. `args` cannot be empty
            // here, as that case has returned above.
            if (command == nullptr || args.size() > 1) Fail("help takes one COMMAND, not '" + args.back() + "'");
            std::cout << Usage(*command);
            return 0;
        }
        if (word == "--version") {
            std::cout << kVersion;
            return 0;
        }
        const Command* command = FindCommand(word);
        // Fail leaves by throwing, so `command` is never null in the lines that follow it.
        if (command == nullptr) Fail("unknown command '" + word + "' (see pelorin-cli --help)");
        // Asking about a command never runs it, wherever the question stands.
        for (const std::string& a : args) {
            // Every word is looked at, even one that would be the value of an option, so "send
            // a.syx --out --help" prints the help and sends nothing. If both questions are asked,
            // the one typed first is answered.
            if (a == "-h" || a == "--help") {
                std::cout << Usage(*command);
                return 0;
            }
            if (a == "--version") {
                std::cout << kVersion;
                return 0;
            }
        }
        return Run(*command, args);
    } catch (const UsageError& e) {
        std::cerr << "pelorin-cli: " << e.message << '\n';
        return 1;
    }
}
