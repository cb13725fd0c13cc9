#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include "PelorinVersion.h"

// Who the program is to Qt and to the desktop; main() calls it once the
// application object exists.
inline void SetAppIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Pelorin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELORIN_VERSION));
    // QSettings() takes the organisation from the domain when its name is
    // empty, so the settings file is ~/.config/Pelorin/Pelorin.conf (with no
    // organisation at all it would be ".../Unknown Organization/Pelorin.conf").
    // QStandardPaths adds only the name, so the application-data folder, where
    // the sound library lives, stays ~/.local/share/Pelorin rather than
    // ~/.local/share/Pelorin/Pelorin.
    QCoreApplication::setOrganizationDomain(QStringLiteral("Pelorin"));
    // Ties the windows to the installed desktop entry, whose icon the desktop
    // then shows (Wayland's app id, X11's startup notification).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pelorin.Pelorin"));
}
