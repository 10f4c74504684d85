#include "core/PasswordStore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Password hashes at libsodium's lowest limits: a login test then takes milliseconds,
    // not a quarter of a second per hash.
    UseLowPasswordHashLimitsForTests(true);
    vntest::UseTestUrlLauncher();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
