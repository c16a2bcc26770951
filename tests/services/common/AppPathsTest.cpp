#include <QDir>
#include <gtest/gtest.h>

#include "services/common/AppPaths.h"

TEST(AppPaths, TheHomeFollowsThePlatformsRule)
{
    // Windows knows USERPROFILE alone; elsewhere USERPROFILE, HOME, then the system's answer.
    struct Case {
        QString profile, home, fallback, windows, elsewhere;
    };
    const Case cases[] = {
        {QStringLiteral("C:\\Users\\Ann"), QStringLiteral("/home/ann"), QStringLiteral("/fallback"),
            QStringLiteral("C:\\Users\\Ann"), QStringLiteral("C:\\Users\\Ann")},
        {QStringLiteral("  C:\\Users\\Ann  "), QStringLiteral(""), QStringLiteral(""), QStringLiteral("C:\\Users\\Ann"),
            QStringLiteral("C:\\Users\\Ann")},
        {QStringLiteral(""), QStringLiteral("/home/ann"), QStringLiteral("/fallback"), QStringLiteral(""),
            QStringLiteral("/home/ann")},
        {QStringLiteral("   "), QStringLiteral(" /home/ann "), QStringLiteral("/fallback"), QStringLiteral(""),
            QStringLiteral("/home/ann")},
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral("/fallback"), QStringLiteral(""),
            QStringLiteral("/fallback")},
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString() + "|" + c.home.toStdString() + "|" + c.fallback.toStdString());
        EXPECT_EQ(AppPaths::homeOnWindows(c.profile), c.windows);
        EXPECT_EQ(AppPaths::homeElsewhere(c.profile, c.home, c.fallback), c.elsewhere);
    }
}

TEST(AppPaths, TheDataFolderIsDataInTheProgramsFolder)
{
    EXPECT_EQ(AppPaths::dataDir(QStringLiteral("/opt/tavix")), QStringLiteral("/opt/tavix/data"));
    EXPECT_EQ(AppPaths::dataDir(QStringLiteral("C:/Program Files/Tavix Music")),
        QStringLiteral("C:/Program Files/Tavix Music/data"));
    EXPECT_EQ(AppPaths::dataDir(), QDir(AppPaths::programDir()).filePath(QStringLiteral("data")));
}
