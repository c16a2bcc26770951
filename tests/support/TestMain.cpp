#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/AppPaths.h"
#include "support/TempHome.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A private home for the whole process: no test may touch the real user's files, even one
    // that does not use the per-test fixture.
    QTemporaryDir processHome(QDir::tempPath() + QStringLiteral("/tavix-test-XXXXXX"));
    tavix::test::pointHomeAt(processHome.path());

    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
