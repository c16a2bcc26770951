/*
 * Checks the order in which MpvLibrary offers library files to the loader. Also checks that the
 * error AudioEngine builds for a missing library gives that library's name back through
 * missingLibraryIn.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "services/common/AppPaths.h"
#include "services/engine/AudioEngine.h"
#include "services/engine/MpvLibrary.h"

// The variable's file first, then the usual names in their order; the loader finds those.
TEST(MpvLibraryTest, TheVariableIsTriedBeforeTheUsualNames)
{
    EXPECT_EQ(MpvLibrary::libraryNames(), (QStringList{QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1")}));
    // An empty or blank variable adds nothing, so only the usual names are left.
    EXPECT_EQ(MpvLibrary::candidates(QString()), MpvLibrary::libraryNames());
    EXPECT_EQ(MpvLibrary::candidates(QStringLiteral("  ")), MpvLibrary::libraryNames());
    EXPECT_EQ(MpvLibrary::candidates(QStringLiteral("/opt/mpv/libmpv.so")),
        QStringList{QStringLiteral("/opt/mpv/libmpv.so")} + MpvLibrary::libraryNames());
    // A relative name is one of the program's files, never the working folder's.
    EXPECT_EQ(MpvLibrary::candidates(QStringLiteral("mpv/libmpv.so")).constFirst(),
        QDir(AppPaths::dataDir()).filePath(QStringLiteral("mpv/libmpv.so")));
    EXPECT_EQ(QString::fromLatin1(MpvLibrary::pathVariable), QStringLiteral("LIBMPV_LIBRARY_PATH"));
}

TEST(MpvLibraryTest, AMissingLibraryIsNamedInThePlayersError)
{
    const QString error = AudioEngine::libraryMissingError(QStringLiteral("libmpv-2.dll"), QStringLiteral("not found"));
    // The name is found even behind a prefix such as "play: ", and also when the reason is empty.
    EXPECT_EQ(AudioEngine::missingLibraryIn(QStringLiteral("play: ") + error), QStringLiteral("libmpv-2.dll"));
    EXPECT_EQ(AudioEngine::missingLibraryIn(AudioEngine::libraryMissingError(QStringLiteral("libmpv.so.2"), {})),
        QStringLiteral("libmpv.so.2"));
    // An error that libraryMissingError did not build names no library.
    EXPECT_EQ(AudioEngine::missingLibraryIn(QStringLiteral("play: the player is closed")), std::nullopt);
}
