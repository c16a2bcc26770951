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
        {"C:\\Users\\Ann", "/home/ann", "/fallback", "C:\\Users\\Ann", "C:\\Users\\Ann"},
        {"  C:\\Users\\Ann  ", "", "", "C:\\Users\\Ann", "C:\\Users\\Ann"},
        {"", "/home/ann", "/fallback", "", "/home/ann"},
        {"   ", " /home/ann ", "/fallback", "", "/home/ann"},
        {"", "", "/fallback", "", "/fallback"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString() + "|" + c.home.toStdString() + "|" + c.fallback.toStdString());
        EXPECT_EQ(AppPaths::homeOnWindows(c.profile), c.windows);
        EXPECT_EQ(AppPaths::homeElsewhere(c.profile, c.home, c.fallback), c.elsewhere);
    }
}

TEST(AppPaths, TheDataFolderIsDataInTheProgramsFolder)
{
    EXPECT_EQ(AppPaths::dataDir("/opt/tavix"), "/opt/tavix/data");
    EXPECT_EQ(AppPaths::dataDir("C:/Program Files/Tavix Music"), "C:/Program Files/Tavix Music/data");
    EXPECT_EQ(AppPaths::dataDir(), QDir(AppPaths::programDir()).filePath("data"));
}
