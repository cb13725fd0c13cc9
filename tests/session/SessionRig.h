#pragma once

// A session over a scripted synth, with a library file of its own (or none),
// and the settings cleared before and after: what every session test starts
// from.

#include <QSettings>

#include <ctime>
#include <memory>
#include <string>

#include "FakeSynth.h"
#include "LibraryTestSupport.h"
#include "LibraryService.h"
#include "SoundLibrary.h"
#include "SessionSettings.h"
#include "SoundSession.h"

struct SessionRig {
    static constexpr std::time_t kSomeTime = 1700000000;

    explicit SessionRig(bool withLibrary = true) {
        QSettings().clear();
        midi = synth.MakeTools();
        session = std::make_unique<SoundSession>(static_cast<std::uint32_t>(kSomeTime), *midi, settings, library);
        if (withLibrary) OpenLibrary("library.sqlite");
    }
    ~SessionRig() { QSettings().clear(); }
    SessionRig(const SessionRig&) = delete;
    SessionRig& operator=(const SessionRig&) = delete;

    void OpenLibrary(const std::string& name) {
        LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(folder / name);
        ASSERT_TRUE(opened) << opened.error().message;
        library.Use(std::move(*opened));
    }

    TempDir folder;
    FakeSynth synth;
    std::unique_ptr<MidiTools> midi;
    SessionSettings settings;
    LibraryService library;
    std::unique_ptr<SoundSession> session;
};
