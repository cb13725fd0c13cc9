#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// Window tests run without a display unless one is asked for.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Settings and data go to a test place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("Pelorin Tests"));
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    return RUN_ALL_TESTS();
}
