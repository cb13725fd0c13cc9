#pragma once

#include <QString>
#include <QStringList>

#include "Locks.h"
#include "SynthExchange.h"

// Every setting the windows keep from one run to the next, read and written
// in one place (Qt's settings for the organisation and application
// "Pelorin"). Values read back are kept within their ranges: a hand-edited
// or damaged settings file gives defaults, never a wrong state.
class SessionSettings {
public:
    static constexpr int kDefaultVaryAmount = 25;
    static constexpr int kRecentFiles = 8;
    static constexpr int kDefaultUndoLimit = 1000;

    nl3::Locks Locks() const;
    void SetLocks(const nl3::Locks& locks);

    int VaryAmount() const;
    void SetVaryAmount(int percent);

    TestNote Note() const;
    void SetNote(const TestNote& note);

    // Newest first, at most kRecentFiles, as absolute paths.
    QStringList RecentFiles() const;
    void AddRecentFile(const QString& path);

    bool VerifyAfterSend() const;
    void SetVerifyAfterSend(bool on);
    bool PlayAfterSend() const;
    void SetPlayAfterSend(bool on);
    // Off: Send names the sound "first 12 characters + RND". On: the name
    // goes out as it is, and the name box takes all 16 characters.
    bool KeepNamesOnSend() const;
    void SetKeepNamesOnSend(bool on);

    // Whether a panel of a window (by name) is shown.
    bool PanelShown(const QString& panel, bool byDefault = false) const;
    void SetPanelShown(const QString& panel, bool shown);

    // How many steps Undo keeps.
    int UndoLimit() const;
};
