/*
 * Tests how DownloadService picks its songs folder and how migrateLibrary moves legacy audio into
 * it, steering both through HOME, USERPROFILE, XDG_DATA_HOME and the fixture's settings.
 * Environment changes outlive a test, so each test that redirects HOME puts it back with qputenv
 * or pointHomeAt. The libraryMigratedV2 flag records a finished migration and stays unset when
 * migration cannot complete, so the next start retries. Stored records, favourites and playlists
 * are checked beside the files to show that paths are rewritten while ids stay the same.
 */
#include <gtest/gtest.h>

#include "support/MusicFolderFixture.h"
#include "services/store/PrefKeys.h"
#include "services/common/AppPaths.h"
#include "support/Await.h"

using namespace tavix::test;

namespace {
class SongsDirTest : public MusicFolderTest {
protected:
    // This is the fallback folder that songsDir uses when no Music folder can be made in the home.
    QString supportSongs() const { return QDir(AppPaths::appSupportDir()).filePath(QStringLiteral("songs")); }
};
} // namespace

TEST_F(SongsDirTest, ChosenFolderIsTrimmedAndCreated)
{
    // Surrounding spaces are trimmed and the missing folder is created on demand. With a chosen
    // folder, imports and scans both use it alone.
    settings.store().setString(QStringLiteral("music_directory"), "  " + homeFile("My Music/x") + "  ");
    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), homeFile("My Music/x"));
    EXPECT_TRUE(QFileInfo(homeFile("My Music/x")).isDir());
    EXPECT_EQ(service.importDir(), service.songsDir());
    EXPECT_EQ(service.scanRoots(), QStringList({service.songsDir()}));
}

TEST_F(SongsDirTest, DefaultIsMusicInTheHomeThatUserProfileOrHomeNames)
{
    // A blank value counts as unset, so the default Music folder applies.
    settings.store().setString(QStringLiteral("music_directory"), "   ");
    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), QDir(homePath()).filePath("Music"));
    EXPECT_TRUE(QFileInfo(homeFile("Music")).isDir());

    QDir().mkpath(homeFile(QStringLiteral("profile")));
    // songsDir is worked out again on each call, so setting USERPROFILE after construction
    // switches the result to that profile's Music.
    qputenv("USERPROFILE", homeFile(QStringLiteral("profile")).toLocal8Bit());
    EXPECT_EQ(service.songsDir(), homeFile(QStringLiteral("profile/Music")));
    // Unset so later tests do not inherit the profile.
    qunsetenv("USERPROFILE");
}

TEST_F(SongsDirTest, WithoutAUsableHomeTheSupportFolderIsUsedNeverTheRoot)
{
    settings.setMusicDirectory(std::nullopt);
    const QByteArray savedHome = qgetenv("HOME");
    // A home of "/" is refused rather than creating a Music folder at the root.
    qputenv("HOME", "/");
    DownloadService service(chain, homeSettings());
    const QString dir = service.songsDir();
    // HOME is restored only after songsDir runs, because the choice is made at that call.
    qputenv("HOME", savedHome);
    EXPECT_EQ(dir, supportSongs());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(SongsDirTest, FallbackTakesOverTheOldFolderAndLooseSupportFiles)
{
    settings.setMusicDirectory(std::nullopt);
    qputenv("HOME", homeFile(QStringLiteral("plain-file")).toLocal8Bit()); // a home whose Music cannot be made
    // put writes a regular file here, so no Music folder can be created beneath this home.
    put(homeFile(QStringLiteral("plain-file")));
    const QDir support(AppPaths::appSupportDir());
    const QString oldSong = put(support.filePath(QStringLiteral("şarkılar/old.mp3")));
    const QString loose = put(support.filePath(QStringLiteral("loose.ogg")), "loose");
    // The image-cache file and folder in the support directory are expected to be deleted, while
    // the old folder's audio and the loose audio file move into songs.
    put(support.filePath(QStringLiteral("libCachedImageData.json")));
    put(support.filePath(QStringLiteral("libCachedImageData/x.png")));
    settings.records().saveLocalSongs(
        {{QStringLiteral("o"), QStringLiteral("old"), QStringLiteral(""), QStringLiteral(""), oldSong},
            {QStringLiteral("l"), QStringLiteral("loose"), QStringLiteral(""), QStringLiteral(""), loose}});

    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), supportSongs());
    qputenv("HOME", homePath().toLocal8Bit());
    EXPECT_TRUE(QFileInfo::exists(support.filePath(QStringLiteral("songs/old.mp3"))));
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("şarkılar"))));
    EXPECT_EQ(contents(support.filePath(QStringLiteral("songs/loose.ogg"))), "loose");
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("libCachedImageData.json"))));
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("libCachedImageData"))));
    // Stored records follow the moved files and keep their original order.
    EXPECT_EQ(storedPaths(),
        QStringList(
            {support.filePath(QStringLiteral("songs/old.mp3")), support.filePath(QStringLiteral("songs/loose.ogg"))}));
}

TEST_F(SongsDirTest, SyncFailsQuietlyWhenNoFolderCanBeMade)
{
    settings.setMusicDirectory(std::nullopt);
    put(homeFile("plain-file"));
    qputenv("HOME", homeFile("plain-file").toLocal8Bit());
    // With both variables under a plain file, neither Music nor the fallback can be created.
    // songsDir throws, while scanFolder resolves to an empty list instead.
    qputenv("XDG_DATA_HOME", homeFile("plain-file/data").toLocal8Bit());
    DownloadService service(chain, homeSettings());
    EXPECT_THROW(service.songsDir(), std::exception);
    EXPECT_TRUE(await(service.scanFolder()).isEmpty());
    pointHomeAt(homePath());
}

namespace {
class MigrationTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        // program is the folder passed to migrateLibrary, where the legacy song folders are looked
        // for.
        program = homeFile(QStringLiteral("Program"));
        QDir().mkpath(program);
    }
    void migrate()
    {
        // Each call builds a fresh service, as a new start would, and waits for migration to
        // finish.
        DownloadService service(chain, homeSettings());
        await(service.migrateLibrary(program));
    }
    QString program;
};
} // namespace

TEST_F(MigrationTest, LegacyFilesMoveFlatUnderFreeNamesWithTheirRecords)
{
    // A file of the same name already in Music pushes the legacy copy to "a (2).mp3", and the
    // nested b.mp3 lands flat in Music.
    put(inMusic(QStringLiteral("a.mp3")), "music");
    const QString legacyA = put(program + QStringLiteral("/songs/a.mp3"), "legacy");
    const QString deep = put(program + QStringLiteral("/şarkılar/sub/b.mp3"), "deep");
    put(program + QStringLiteral("/şarkılar/notes.txt"));
    settings.records().saveLocalSongs(
        {{QStringLiteral("L1"), QStringLiteral("a"), QStringLiteral(""), QStringLiteral(""), legacyA},
            {QStringLiteral("L2"), QStringLiteral("b"), QStringLiteral(""), QStringLiteral(""), deep}});
    // The favourite survives because only the record's path changes, not its id.
    settings.collections().setFavorite(QStringLiteral("L1"), true);

    migrate();
    EXPECT_EQ(contents(inMusic("a.mp3")), "music");
    EXPECT_EQ(contents(inMusic("a (2).mp3")), "legacy");
    EXPECT_EQ(contents(inMusic("b.mp3")), "deep");
    EXPECT_EQ(storedPaths(), QStringList({inMusic("a (2).mp3"), inMusic("b.mp3")}));
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({"L1"}));
    EXPECT_FALSE(QFileInfo::exists(program + "/songs"));             // held only audio
    EXPECT_TRUE(QFileInfo::exists(program + "/şarkılar/notes.txt")); // still holds something
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));

    put(program + QStringLiteral("/songs/late.mp3"));
    // The flag blocks a second run, so a file added afterwards stays where it is.
    migrate(); // once only
    EXPECT_TRUE(QFileInfo::exists(program + QStringLiteral("/songs/late.mp3")));
}

TEST_F(MigrationTest, ALegacyFolderThatIsTheMusicFolderIsLeftAlone)
{
    // When the legacy songs folder is itself the music folder, nothing moves, yet the flag is
    // still set.
    settings.setMusicDirectory(program + QStringLiteral("/songs"));
    const QString song = put(program + QStringLiteral("/songs/a.mp3"));
    migrate();
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(QDir(program + "/songs").entryList(QDir::Files), QStringList({"a.mp3"}));
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));
}

TEST_F(MigrationTest, AFailureLeavesTheFlagUnsetAndTheNextStartRepeats)
{
    put(program + QStringLiteral("/songs/a.mp3"));
    settings.setMusicDirectory(std::nullopt);
    put(homeFile(QStringLiteral("plain-file")));
    qputenv("HOME", homeFile(QStringLiteral("plain-file")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", homeFile(QStringLiteral("plain-file/data")).toLocal8Bit());
    // No folder can be made, so migration fails, leaving the file in place and the flag unset.
    migrate();
    pointHomeAt(homePath());
    EXPECT_FALSE(settings.store().get(PrefKeys::libraryMigratedV2));
    EXPECT_TRUE(QFileInfo::exists(program + "/songs/a.mp3"));

    settings.setMusicDirectory(music);
    // With a reachable music folder set, the repeated run completes and moves the file.
    migrate();
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));
    EXPECT_TRUE(QFileInfo::exists(inMusic("a.mp3")));
}

TEST_F(MigrationTest, AnUnreachableMusicFolderLeavesTheLibraryAloneAndTheFlagUnset)
{
    // A music folder that cannot exist: its parent is a file (an unplugged drive behaves the same).
    put(homeFile(QStringLiteral("plain-file")));
    // Records pointing into the unreachable folder are kept, and so are their favourite and
    // playlist entries. The legacy file is not moved.
    settings.setMusicDirectory(homeFile(QStringLiteral("plain-file/Music")));
    const QString legacy = put(program + QStringLiteral("/songs/a.mp3"));
    settings.records().saveLocalSongs({{QStringLiteral("s1"), QStringLiteral("One"), QStringLiteral(""),
        QStringLiteral(""), homeFile(QStringLiteral("plain-file/Music/one.mp3"))}});
    settings.collections().setFavorite(QStringLiteral("s1"), true);
    const Playlist list = settings.collections().createPlaylist(QStringLiteral("Trip"));
    settings.collections().addToPlaylist(list.id, QStringLiteral("s1"));

    migrate();
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 1);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({QStringLiteral("s1")}));
    EXPECT_EQ(settings.collections().getPlaylists().first().songIds, QStringList({QStringLiteral("s1")}));
    EXPECT_TRUE(QFileInfo::exists(legacy));
    EXPECT_FALSE(settings.store().get(PrefKeys::libraryMigratedV2)); // tried again once the folder is back
}
