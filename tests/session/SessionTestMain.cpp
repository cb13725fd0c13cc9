#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Settings go to a test place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelorin Session Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelorin"));
    return RUN_ALL_TESTS();
}
