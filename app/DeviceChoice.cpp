#include "DeviceChoice.h"

#include <QSettings>
#include <QString>

namespace DeviceChoice {

namespace {

// A port is found again by its name and its system; its position in a list
// means nothing at the next start.
MidiPortInfo Read(const QSettings& settings, const QString& key) {
    MidiPortInfo port;
    port.name = settings.value(key + QStringLiteral("/name")).toString().toStdString();
    port.api = settings.value(key + QStringLiteral("/system"), 0).toInt();
    port.label = port.name;
    return port;
}

void Write(QSettings& settings, const QString& key, const MidiPortInfo& port) {
    settings.setValue(key + QStringLiteral("/name"), QString::fromStdString(port.name));
    settings.setValue(key + QStringLiteral("/system"), port.api);
}

}  // namespace

bool OpenWithLast() {
    return QSettings().value(QString::fromLatin1(kOpenWithLastKey), false).toBool();
}

void SetOpenWithLast(bool on) {
    QSettings().setValue(QString::fromLatin1(kOpenWithLastKey), on);
}

Ports Load() {
    const QSettings settings;
    return {Read(settings, QStringLiteral("midi/input")), Read(settings, QStringLiteral("midi/output"))};
}

void Save(const Ports& ports) {
    QSettings settings;
    Write(settings, QStringLiteral("midi/input"), ports.input);
    Write(settings, QStringLiteral("midi/output"), ports.output);
}

}  // namespace DeviceChoice
