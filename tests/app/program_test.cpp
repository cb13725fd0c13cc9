// What pelorin's main() sets up. Its own options as a user meets them:
// --help and --version answer without a display (they are read before Qt
// looks for one), and a wrong argument is refused with a message instead of
// opening the window. And the folders Qt then gives for settings and data.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppIdentity.h"
#include "PelorinVersion.h"

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// Runs pelorin through the shell, standard error folded into the output. The
// timeout ends a run that wrongly went on to the device dialog.
Result RunPelorin(const std::string& environment, const std::string& args) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " timeout 20 '" PELORIN_APP "' " + args + " 2>&1";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

struct Case {
    const char* environment;  // "" is no display at all
    const char* args;
    int status;
    std::string output;  // the whole output, or its start when `prefixOnly`
    bool prefixOnly;
};

const std::string kVersionLine = "pelorin " PELORIN_VERSION "\n";

const Case kCases[] = {
    {"", "--version", 0, kVersionLine, false},
    {"", "-v", 0, kVersionLine, false},
    {"", "--help", 0, "usage: pelorin [--help | --version]", true},
    {"", "-h", 0, "usage: pelorin [--help | --version]", true},
    // Qt's own options next to ours.
    {"", "-platform offscreen --version", 0, kVersionLine, false},
    {"QT_QPA_PLATFORM=offscreen", "--bogus", 1, "pelorin: Unknown option 'bogus'.\nTry 'pelorin --help'.\n", false},
    {"QT_QPA_PLATFORM=offscreen", "sound.syx", 1,
     "pelorin: unexpected argument 'sound.syx'\nTry 'pelorin --help'.\n", false},
};

TEST(PelorinCommandLine, AnswersOrRefusesWithoutOpeningTheWindow) {
    // A private runtime directory keeps Qt's note about a missing one out of the answer.
    std::string runtime = ::testing::TempDir() + "pelorin-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.environment) + " pelorin " + c.args);
        const Result r = RunPelorin("XDG_RUNTIME_DIR=" + runtime + " " + c.environment, c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.prefixOnly)
            EXPECT_EQ(r.out.substr(0, c.output.size()), c.output) << r.out;
        else
            EXPECT_EQ(r.out, c.output);
    }
    rmdir(runtime.c_str());
}

// The README and the sound library count on these two places.
TEST(PelorinIdentity, SettingsAndDataGoToPelorinFolders) {
    setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
    setenv("XDG_DATA_HOME", "/nonexistent/data", 1);
    SetAppIdentity();
    const QSettings settings;
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(settings.fileName().toStdString(), "/nonexistent/config/Pelorin/Pelorin.conf");
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString(),
              "/nonexistent/data/Pelorin");
}

}  // namespace
