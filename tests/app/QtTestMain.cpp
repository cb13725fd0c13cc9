#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

// Window tests run without a display unless one is asked for.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Settings and data go to a test place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("Pelorin Tests"));
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    // A library of this run's own, gone with it.
    const QTemporaryDir data;
    if (qEnvironmentVariableIsEmpty("PELORIN_LIBRARY"))
        qputenv("PELORIN_LIBRARY", data.filePath(QStringLiteral("library.sqlite")).toLocal8Bit());
    return RUN_ALL_TESTS();
}
