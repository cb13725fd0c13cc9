#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>

#include <cstdio>

#include "AppIdentity.h"
#include "CPelorinApp.h"
#include "PelorinVersion.h"
#include "RtMidiPorts.h"

namespace {

constexpr const char* kUsage =
    "usage: pelorin [--help | --version] [Qt options]\n"
    "\n"
    "Random sounds and a sound editor for the Nord Lead 3 synthesizer. Pelorin\n"
    "first asks for the MIDI input and output the synth is on, then opens its\n"
    "window: Randomize & Send, Randomize, Send, Receive and Panic.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -v, --version  print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style NAME, are accepted too.\n"
    "See pelorin(1), pelorin-cli(1) and pelorin-vsynth(1).\n";

// The options Pelorin itself knows. Single-dash words are whole options, as
// Qt's own are (-platform, -style), so that -reverse is not read as -r -e -v.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};

    Options() {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
    }
};

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before QApplication exists: they must
    // work without a display. Qt's own options are still in argv here, so
    // unknown options are judged only after QApplication has taken its own.
    {
        Options early;
        early.parser.parse(Arguments(argc, argv));
        if (early.parser.isSet(early.help)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (early.parser.isSet(early.version)) {
            std::puts("pelorin " PELORIN_VERSION);
            return 0;
        }
    }

    QApplication application(argc, argv);
    SetAppIdentity();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pelorin/pelorin-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    Options options;
    if (!options.parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "pelorin: %s\nTry 'pelorin --help'.\n", qPrintable(options.parser.errorText()));
        return 1;
    }
    if (!options.parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pelorin: unexpected argument '%s'\nTry 'pelorin --help'.\n",
                     qPrintable(options.parser.positionalArguments().constFirst()));
        return 1;
    }

    RtMidiPorts ports;
    CPelorinApp app(ports);
    app.InitInstance();
    return 0;
}
