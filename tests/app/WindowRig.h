#pragma once

// The program as a start makes it, over a scripted synth: the sessions and
// the library service (PelorinCore) and the main window, shown and active.
// What every window test starts from.

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "FakeSynth.h"
#include "LibraryService.h"
#include "PelorinCore.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundLibrary.h"
#include "SoundSession.h"

class WindowFixture : public ::testing::Test {
protected:
    static constexpr std::time_t kRigTime = 1700000000;

    // The sessions, the library at `library` (none: the program runs
    // without one) and the main window; `active`: shown and active, as after
    // a start.
    void Start(const std::optional<std::filesystem::path>& library, bool active = true) {
        Stop();
        midi = synth.MakeTools();
        const auto seed = static_cast<std::uint32_t>(kRigTime);
        core = std::make_unique<PelorinCore>(seed, *midi, settings, seed);
        session = &core->Session();
        if (library) {
            LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(library->string());
            ASSERT_TRUE(opened) << opened.error().message;
            core->Library().Use(std::move(*opened));
        }
        dlg = std::make_unique<PelorinDlg>(*core);
        dlg->SetWarner([this](const QString& text) { warnings.push_back(text); });
        if (!active) return;
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // The window goes before the sessions it is a view of.
    void Stop() {
        dlg.reset();
        session = nullptr;
        core.reset();
    }
    void TearDown() override { Stop(); }

    LibraryService& Library() { return core->Library(); }

    FakeSynth synth;
    std::unique_ptr<MidiTools> midi;
    SessionSettings settings;
    std::unique_ptr<PelorinCore> core;
    SoundSession* session = nullptr;
    std::unique_ptr<PelorinDlg> dlg;
    // What the window would have said in a message box.
    std::vector<QString> warnings;
};
