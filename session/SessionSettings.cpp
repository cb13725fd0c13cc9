/*
 * Reads and writes each setting straight through QSettings, holding no copy, so a getter sees what
 * was last set. Numbers pass through Bounded on the way in, and the lock list through its parser.
 */
#include "SessionSettings.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const QString kLocks = QStringLiteral("parameters/locks");
const QString kVaryAmount = QStringLiteral("vary/amount");
const QString kRecent = QStringLiteral("files/recent");
const QString kVerify = QStringLiteral("midi/verifyAfterSend");
const QString kPlay = QStringLiteral("note/afterSend");
const QString kKeepNames = QStringLiteral("send/keepNames");
const QString kUndoLimit = QStringLiteral("edit/undoLimit");

// A missing key or text that is no number gives the fallback, while a number out of range goes to
// the nearest end: a stored vary amount of 250 reads as 100, but "abc" reads as 25.
int Bounded(const QString& key, int min, int max, int fallback) {
    bool ok = false;
    const int value = QSettings().value(key, fallback).toInt(&ok);
    return ok ? std::clamp(value, min, max) : fallback;
}

}  // namespace

nl3::Locks SessionSettings::Locks() const {
    const nl3::LockList kept = nl3::ParseLockList(QSettings().value(kLocks).toString().toStdString());
    // A list with an error is dropped whole, so no row is locked by the part that could be parsed.
    return kept.error.empty() ? kept.locks : nl3::Locks{};
}

void SessionSettings::SetLocks(const nl3::Locks& locks) {
    QSettings().setValue(kLocks, QString::fromStdString(nl3::FormatLockList(locks)));
}

int SessionSettings::VaryAmount() const { return Bounded(kVaryAmount, 1, 100, kDefaultVaryAmount); }
void SessionSettings::SetVaryAmount(int percent) { QSettings().setValue(kVaryAmount, std::clamp(percent, 1, 100)); }

// The fallbacks are the values a fresh TestNote starts with, so each damaged field is replaced
// alone and the others stay as stored.
TestNote SessionSettings::Note() const {
    TestNote note;
    note.note = Bounded(QStringLiteral("note/number"), 0, 127, note.note);
    note.velocity = Bounded(QStringLiteral("note/velocity"), 1, 127, note.velocity);
    note.length = std::chrono::milliseconds(Bounded(QStringLiteral("note/ms"), 1, 60000, static_cast<int>(note.length.count())));
    note.channel = Bounded(QStringLiteral("note/channel"), 1, 16, note.channel);
    return note;
}

void SessionSettings::SetNote(const TestNote& note) {
    QSettings settings;
    settings.setValue(QStringLiteral("note/number"), note.note);
    settings.setValue(QStringLiteral("note/velocity"), note.velocity);
    settings.setValue(QStringLiteral("note/ms"), static_cast<int>(note.length.count()));
    settings.setValue(QStringLiteral("note/channel"), note.channel);
}

QStringList SessionSettings::RecentFiles() const {
    // The stored list may be longer than the limit, so it is cut on reading too.
    QStringList recent = QSettings().value(kRecent).toStringList();
    while (recent.size() > kRecentFiles) recent.removeLast();
    return recent;
}

void SessionSettings::AddRecentFile(const QString& path) {
    QStringList recent = RecentFiles();
    // Made absolute before comparing, so one file opened by a relative and a full path gets one
    // entry. Opening a listed file again moves it to the front; a new ninth path pushes out the
    // oldest.
    const QString full = QFileInfo(path).absoluteFilePath();
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > kRecentFiles) recent.removeLast();
    QSettings().setValue(kRecent, recent);
}

bool SessionSettings::VerifyAfterSend() const { return QSettings().value(kVerify, false).toBool(); }
void SessionSettings::SetVerifyAfterSend(bool on) { QSettings().setValue(kVerify, on); }
bool SessionSettings::PlayAfterSend() const { return QSettings().value(kPlay, false).toBool(); }
void SessionSettings::SetPlayAfterSend(bool on) { QSettings().setValue(kPlay, on); }
bool SessionSettings::KeepNamesOnSend() const { return QSettings().value(kKeepNames, false).toBool(); }
void SessionSettings::SetKeepNamesOnSend(bool on) { QSettings().setValue(kKeepNames, on); }

// The default counts only until SetPanelShown has stored a choice for this panel name.
bool SessionSettings::PanelShown(const QString& panel, bool byDefault) const {
    return QSettings().value(QStringLiteral("panels/") + panel, byDefault).toBool();
}

void SessionSettings::SetPanelShown(const QString& panel, bool shown) {
    QSettings().setValue(QStringLiteral("panels/") + panel, shown);
}

// The lower bound is 1 because QUndoStack takes a limit of 0 as no limit at all.
int SessionSettings::UndoLimit() const { return Bounded(kUndoLimit, 1, 100000, kDefaultUndoLimit); }
