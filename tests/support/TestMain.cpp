#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/common/AppPaths.h"
#include "services/net/Endpoints.h"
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

    // A refused endpoint override means the run is not talking to the fakes it expects.
    // The refusals themselves are already on the console.
    if (!Endpoints::environmentErrors().isEmpty()) {
        std::fprintf(stderr, "Test run aborted: fix the TAVIX_ENDPOINT_* overrides above.\n");
        return 2;
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
