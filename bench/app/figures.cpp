// Prints how fast the main window comes up and answers, and how much memory
// it holds; with --screenshot it saves a picture of the window instead.
//
//   pelorin-figures [--runs N]
//   pelorin-figures --vsynth PATH [--runs N]
//   pelorin-figures --screenshot FILE [--envelopes]
//   pelorin-figures --library [--runs N]
//   pelorin-figures --map [LIBRARY]
//
// --library: the window's start (until painted) and one Randomize (which
// keeps the sound) with an empty library and with one of 100,000 sounds,
// runs taken by turns.
//
// --map: Library > Map on a library of 100,000 sounds (LIBRARY, or one made
// here whose sounds share 64 sets of values), from the menu command until
// the map is painted with every sound, and the longest the window's event
// loop went without turning meanwhile: the read and the map are on a worker
// thread, so that is what the user feels.
//
// Without --vsynth the window runs on a transport with no ports, so nothing
// is sent. With it, the window talks to a pelorin-vsynth of its own over the
// running JACK server, and Randomize and Send is timed from the press until
// the synth has the patch (the synth's log stamps the arrival with the same
// steady clock this process reads). Then the Morph slider is dragged from
// 0 to 100 in two seconds, a position every 10 ms as a mouse gives them:
// how many sounds reached the synth per second, the shortest time between
// two, and how long after the release the final position was on the synth.
#include <sys/prctl.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BigLibrary.h"
#include "LibrarySounds.h"
#include "MapWindow.h"
#include "MidiTools.h"
#include "Morph.h"
#include "MorphWindow.h"
#include "LibraryService.h"
#include "PelorinCore.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundSession.h"
#include "RtMidiPorts.h"
#include "SoundLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Memory {
    double resident = 0;  // MB, as ps and top show it
    double priv = 0;      // MB that no other process shares
    double jack = 0;      // MB of the JACK server's shared memory mapped here
};

// Reads the process's mappings: a JACK client maps the server's shared
// segment, which counts in the resident size of every client.
Memory ResidentMemory() {
    Memory memory;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool jack = false;
    const auto kb = [&line] { return std::stod(line.substr(line.find(':') + 1)) / 1024.0; };
    while (std::getline(maps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            jack = line.find("/dev/shm/jack") != std::string::npos;
        } else if (line.rfind("Rss:", 0) == 0) {
            memory.resident += kb();
            if (jack) memory.jack += kb();
        } else if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
            memory.priv += kb();
        }
    }
    return memory;
}

void PrintMemory(const char* what) {
    const Memory memory = ResidentMemory();
    std::printf("resident memory, %-26s %.1f MB (goal < 80 MB): private %.1f MB, JACK's shared segment %.1f MB\n", what,
                memory.resident, memory.priv, memory.jack);
}

// Notes when the pane has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void PaintNow(PaintWatch& watch) {
    watch.painted = false;
    while (!watch.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 10);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double SteadySeconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// A pelorin-vsynth of this run's own, and the arrival times in its log.
class VirtualSynth {
public:
    VirtualSynth(const QString& program, const QString& name) {
        m_log = m_dir.filePath("vsynth.log");
        // A synth left behind by a crashed run would hold its JACK client.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, {"--name", name, "--log", m_log});
    }
    ~VirtualSynth() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }

    // The synth's steady-clock reading at its start, from its ready line.
    bool WaitReady() {
        QByteArray said;
        for (int i = 0; i < 100 && !said.contains("ready"); ++i) {
            m_process.waitForReadyRead(100);
            said += m_process.readAllStandardError();
        }
        const qsizetype at = said.indexOf("clock ");
        if (at < 0) return false;
        m_clock = said.mid(at + 6).split(')').front().toDouble();
        return true;
    }

    // Every message logged so far: when it came (steady clock, s) and its bytes.
    std::vector<std::pair<double, std::vector<unsigned char>>> Messages() const {
        std::vector<std::pair<double, std::vector<unsigned char>>> messages;
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) return messages;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) continue;
            std::vector<unsigned char> bytes;
            for (qsizetype i = 1; i < fields.size(); ++i)
                bytes.push_back(static_cast<unsigned char>(fields[i].toUInt(nullptr, 16)));
            messages.emplace_back(m_clock + fields.front().toDouble(), std::move(bytes));
        }
        return messages;
    }

    // Steady-clock time (s) at which the synth received its n-th message
    // (from 1), waiting up to two seconds for it.
    double Arrival(std::size_t n) {
        for (int i = 0; i < 2000; ++i) {
            QFile file(m_log);
            if (file.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = file.readAll().split('\n');
                if (lines.size() > static_cast<qsizetype>(n))
                    return m_clock + lines[static_cast<qsizetype>(n - 1)].split(' ').front().toDouble();
            }
            QThread::msleep(1);
        }
        return -1;
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    double m_clock = 0;
};

const MidiPortInfo* Find(const std::vector<MidiPortInfo>& ports, const std::string& name) {
    for (const MidiPortInfo& port : ports)
        if (port.label.find(name) != std::string::npos) return &port;
    return nullptr;
}

// Randomize and Send against the synth: press to arrival, median of `runs`.
int SynthFigures(const QString& vsynth, int runs) {
    const std::string name = "Pelorin Figures " + std::to_string(QCoreApplication::applicationPid());
    VirtualSynth synth(vsynth, QString::fromStdString(name));
    if (!synth.WaitReady()) {
        std::fprintf(stderr, "pelorin-figures: pelorin-vsynth did not start (is a JACK server running?)\n");
        return 1;
    }
    RtMidiPorts ports("Pelorin Figures");
    const auto outputs = ports.Outputs();
    const auto inputs = ports.Inputs();
    const MidiPortInfo* out = Find(outputs, name);
    const MidiPortInfo* in = Find(inputs, name);
    std::string error;
    auto midi = std::make_unique<MidiTools>(out ? ports.OpenOutput(*out, error) : nullptr,
                                            in ? ports.OpenInput(*in, error) : nullptr,
                                            [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    if (!midi->IsOpen()) {
        std::fprintf(stderr, "pelorin-figures: cannot open the synth's ports %s\n", error.c_str());
        return 1;
    }
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(std::time(nullptr)), *midi, settings, 1700000000u);
    SoundSession& session = core.Session();
    PelorinDlg dlg(core);
    dlg.show();
    QApplication::processEvents();
    auto* randomizeSend = qobject_cast<QPushButton*>(dlg.GetDlgItem(PelorinDlg::IDC_RANDOMIZE_SEND));

    std::vector<double> arrival;
    for (int i = 1; i <= runs; ++i) {
        const double press = SteadySeconds(Clock::now());
        randomizeSend->click();
        const double at = synth.Arrival(static_cast<std::size_t>(i));
        if (at < 0) {
            std::fprintf(stderr, "pelorin-figures: the synth did not log patch %d\n", i);
            return 1;
        }
        arrival.push_back((at - press) * 1000.0);
        QApplication::processEvents();
    }
    std::printf("Randomize and Send, press to synth has it, median  %.2f ms (%d runs, JACK dummy driver)\n",
                Median(arrival), runs);

    // The Morph drag, between the last two sounds sent.
    dlg.ShowMorph();
    QSlider* slider = dlg.MorphWin()->Slider();
    const Sound a = session.Shown();
    const std::vector<unsigned char>& previous = session.History().at(1);
    const Sound b = *Sound::FromMessage(previous.data(), previous.size());
    dlg.MorphWin()->SetFromShown(true);
    dlg.MorphWin()->SetFromHistory(false, 1);
    const std::size_t before = synth.Messages().size();
    const double dragStart = SteadySeconds(Clock::now());
    for (int t = 1; t <= 100; ++t) {
        const auto next = Clock::now() + std::chrono::milliseconds(10);
        slider->setValue(t);
        while (Clock::now() < next) QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double released = SteadySeconds(Clock::now());
    const Sound::Message final = SoundToSend(*Morph(a, b, 100), NameOnSend::Rnd).ToMessage();
    const std::vector<unsigned char> finalBytes(final.begin(), final.end());
    std::vector<std::pair<double, std::vector<unsigned char>>> messages;
    for (int i = 0; i < 3000; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        messages = synth.Messages();
        if (messages.size() > before && messages.back().second == finalBytes) break;
        QThread::msleep(1);
    }
    if (messages.size() <= before || messages.back().second != finalBytes) {
        std::fprintf(stderr, "pelorin-figures: the morph's final position did not reach the synth\n");
        return 1;
    }
    std::size_t during = 0;
    double shortest = 1e9;
    for (std::size_t i = before; i < messages.size(); ++i) {
        if (messages[i].first <= released) ++during;
        if (i > before) shortest = std::min(shortest, messages[i].first - messages[i - 1].first);
    }
    const double cable = std::chrono::duration<double, std::milli>(SynthExchange::kCableByte * 261 +
                                                                   SynthExchange::kDefaultGap).count();
    std::printf("Morph drag 0..100 in %.2f s: %zu sounds on the synth, %.1f per second (the cable's pace: %.1f)\n",
                released - dragStart, messages.size() - before, static_cast<double>(during) / (released - dragStart),
                1000.0 / cable);
    std::printf("Morph drag, shortest time between two sounds    %.1f ms (a sound and its gap: %.1f ms)\n",
                shortest * 1000.0, cable);
    std::printf("Morph drag, release to final position on synth   %.1f ms (goal: within %.1f ms)\n",
                (messages.back().first - released) * 1000.0, cable);
    PrintMemory("with the MIDI ports open");
    return 0;
}

struct StartFigures {
    double painted;    // ms from the window's construction to its pane painted
    double randomize;  // ms for one Randomize click, the sound kept
};

StartFigures StartWith(const std::string& libraryPath) {
    MidiTools midi;
    const auto start = Clock::now();
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(std::time(nullptr)), midi, settings, 1700000000u);
    PelorinDlg dlg(core);
    LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(libraryPath);
    if (!library) {
        std::fprintf(stderr, "pelorin-figures: %s\n", library.error().message.c_str());
        std::exit(1);
    }
    core.Library().Use(std::move(*library));
    PaintWatch watch;
    dlg.GetDlgItem(PelorinDlg::IDC_PANE)->installEventFilter(&watch);
    dlg.show();
    PaintNow(watch);
    const auto painted = Clock::now();
    dlg.OnBnClickedRandomize();
    return {Ms(painted - start), Ms(Clock::now() - painted)};
}

int LibraryFigures(int runs) {
    std::printf("building a library of %zu sounds...\n", kBigLibrarySounds);
    std::fflush(stdout);
    const BigLibrary big;
    const std::string empty = std::filesystem::path(big.Path()).replace_filename("empty.sqlite").string();
    std::vector<double> emptyStart, bigStart, emptyKeep, bigKeep;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(empty);
        const StartFigures e = StartWith(empty);
        const StartFigures b = StartWith(big.Path());
        emptyStart.push_back(e.painted);
        bigStart.push_back(b.painted);
        emptyKeep.push_back(e.randomize);
        bigKeep.push_back(b.randomize);
    }
    std::printf("window painted, empty library, median            %.1f ms\n", Median(emptyStart));
    std::printf("window painted, library of %zu sounds, median   %.1f ms (%+.1f ms; goal within 10 ms)\n",
                kBigLibrarySounds, Median(bigStart), Median(bigStart) - Median(emptyStart));
    std::printf("Randomize with the sound kept, empty / big library  %.2f / %.2f ms (%d runs each)\n",
                Median(emptyKeep), Median(bigKeep), runs);
    return 0;
}

int MapFigures(std::string path) {
    std::unique_ptr<BigLibrary> big;
    if (path.empty()) {
        std::printf("building a library of %zu sounds...\n", kBigLibrarySounds);
        std::fflush(stdout);
        big = std::make_unique<BigLibrary>();
        path = big->Path();
    }
    MidiTools midi;
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(std::time(nullptr)), midi, settings, 1700000000u);
    PelorinDlg dlg(core);
    LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(path);
    if (!library) {
        std::fprintf(stderr, "pelorin-figures: %s\n", library.error().message.c_str());
        return 1;
    }
    core.Library().Use(std::move(*library));
    dlg.show();
    QApplication::processEvents();

    // A timer that should turn every millisecond: its longest gap is the
    // longest the window could not answer.
    Clock::time_point last = Clock::now();
    double longest = 0;
    Clock::time_point longestEnd;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (Ms(now - last) > longest) {
            longest = Ms(now - last);
            longestEnd = now;
        }
        last = now;
    });
    // The first paint with the sounds in (the window paints "Reading" before).
    struct ReadyPaint : QObject {
        const LibrarySounds* sounds = nullptr;
        std::optional<Clock::time_point> at;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && sounds->IsReady() && !at) at = Clock::now();
            return false;
        }
    } watch;
    watch.sounds = &dlg.Sounds();
    const auto start = Clock::now();
    beat.start();
    last = start;
    dlg.ShowMap();
    const auto shown = Clock::now();
    dlg.MapWin()->Canvas()->installEventFilter(&watch);
    while (!watch.at) {
        if (!dlg.Sounds().Problem().isEmpty()) {
            std::fprintf(stderr, "pelorin-figures: %s\n", qPrintable(dlg.Sounds().Problem()));
            return 1;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 10);
    }
    const auto painted = *watch.at;
    beat.stop();
    std::printf("map: %zu sounds\n", dlg.Sounds().Sounds().Size());
    std::printf("map: menu command to window shown          %.1f ms\n", Ms(shown - start));
    std::printf("map: first frame with every sound painted  %.0f ms\n", Ms(painted - start));
    std::printf("map: longest the window did not answer     %.1f ms (ending %.0f ms after the command)\n", longest,
                Ms(longestEnd - start));
    const auto framed = Clock::now();
    dlg.MapWin()->Canvas()->repaint();
    std::printf("map: one frame painted again               %.1f ms\n", Ms(Clock::now() - framed));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto processStart = Clock::now();
    std::string screenshot;
    std::string vsynth;
    bool library = false;
    bool map = false;
    std::string mapLibrary;
    bool envelopes = false;
    int runs = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--vsynth") == 0 && i + 1 < argc)
            vsynth = argv[++i];
        else if (std::strcmp(argv[i], "--library") == 0)
            library = true;
        else if (std::strcmp(argv[i], "--map") == 0) {
            map = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') mapLibrary = argv[++i];
        }
        else if (std::strcmp(argv[i], "--envelopes") == 0)
            envelopes = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    QApplication app(argc, argv);
    if (!vsynth.empty()) return SynthFigures(QString::fromStdString(vsynth), runs);
    if (library) return LibraryFigures(runs);
    if (map) return MapFigures(mapLibrary);

    const auto devicesChosen = Clock::now();
    MidiTools midi;
    SessionSettings settings;
    PelorinCore core(static_cast<std::uint32_t>(std::time(nullptr)), midi, settings, 1700000000u);
    PelorinDlg dlg(core);
    PaintWatch watch;
    dlg.GetDlgItem(PelorinDlg::IDC_PANE)->installEventFilter(&watch);
    dlg.show();
    PaintNow(watch);
    const auto painted = Clock::now();

    auto* randomize = qobject_cast<QPushButton*>(dlg.GetDlgItem(PelorinDlg::IDC_RANDOMIZE));
    if (!screenshot.empty()) {
        // With the envelope panel: the window as it is with View > Envelope
        // Panel on (the choice is not kept for the next start).
        if (envelopes) {
            dlg.ShowEnvelopePanel(true);
            settings.SetPanelShown(QStringLiteral("envelopes"), false);
        }
        randomize->click();
        // Let the status bar reach "Ready" before the picture is taken.
        QTimer::singleShot(PelorinDlg::kStatusDelayMs + 200, &app, &QApplication::quit);
        QApplication::exec();
        const bool saved = dlg.grab().save(QString::fromStdString(screenshot));
        std::printf("%s %s\n", saved ? "saved" : "could not save", screenshot.c_str());
        return saved ? 0 : 1;
    }

    std::vector<double> handler;
    std::vector<double> withPaint;
    for (int i = 0; i < runs; ++i) {
        const auto press = Clock::now();
        randomize->click();
        const auto reloaded = Clock::now();
        PaintNow(watch);
        const auto shown = Clock::now();
        handler.push_back(Ms(reloaded - press));
        withPaint.push_back(Ms(shown - press));
    }

    std::printf("platform                                   %s\n", qPrintable(QApplication::platformName()));
    std::printf("window painted, from process start         %.1f ms\n", Ms(painted - processStart));
    std::printf("window painted, from devices chosen        %.1f ms (goal < 150 ms)\n", Ms(painted - devicesChosen));
    std::printf("row controls                               %zu\n", dlg.RowControls().size());
    std::printf("Randomize click to list reloaded, median   %.2f ms (goal < 30 ms; %d runs)\n", Median(handler), runs);
    std::printf("Randomize click to list repainted, median  %.2f ms\n", Median(withPaint));
    PrintMemory("no MIDI ports");
    return 0;
}
