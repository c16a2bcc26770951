#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Drawing {
    const char* language;
    const char* size;
    // Whether a sample of screens is drawn once more alone and compared.
    bool compareAlone;
};

class ScreenshotRun : public ::testing::TestWithParam<Drawing> {};

// Every registered screen in one run of the screenshot program, each after the ones before.
TEST_P(ScreenshotRun, DrawsEveryScreen)
{
    const Drawing run = GetParam();
    const QString dir = QDir(QStringLiteral(TAVIX_SCREENSHOT_OUT))
                            .filePath(QLatin1String(run.language) + QLatin1Char('-') + QLatin1String(run.size));
    QStringList arguments{
        QStringLiteral("--all"), dir, QLatin1String(run.size), QStringLiteral("--lang"), QLatin1String(run.language)};
    if (run.compareAlone)
        arguments << QStringLiteral("--compare-alone") << QStringLiteral(TAVIX_SCREENSHOT_ALONE);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TAVIX_SCREENSHOT_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForStarted());
    // The ctest limit bounds the run.
    ASSERT_TRUE(program.waitForFinished(-1));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, ScreenshotRun,
    ::testing::Values(Drawing{"en", "1280x800", true}, Drawing{"en", "800x600", false}, Drawing{"ar", "1280x800", true},
        Drawing{"ar", "800x600", false}),
    [](const ::testing::TestParamInfo<Drawing>& param) {
        return std::string(param.param.language) + "_" + std::string(param.param.size);
    });

} // namespace
