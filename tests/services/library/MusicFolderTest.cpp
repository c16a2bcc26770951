#include <gtest/gtest.h>

#include "support/MusicFolderFixture.h"
#include "services/store/PrefKeys.h"
#include "services/common/AppPaths.h"
#include "support/Await.h"

using namespace tavix::test;

namespace {
class SongsDirTest : public MusicFolderTest {
protected:
    QString supportSongs() const { return QDir(AppPaths::appSupportDir()).filePath("songs"); }
};
} // namespace

TEST_F(SongsDirTest, ChosenFolderIsTrimmedAndCreated)
{
    settings.setRaw("music_directory", "  " + homeFile("My Music/x") + "  ");
    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), homeFile("My Music/x"));
    EXPECT_TRUE(QFileInfo(homeFile("My Music/x")).isDir());
    EXPECT_EQ(service.importDir(), service.songsDir());
    EXPECT_EQ(service.scanRoots(), QStringList({service.songsDir()}));
}

TEST_F(SongsDirTest, DefaultIsMusicInTheHomeThatUserProfileOrHomeNames)
{
    settings.setRaw("music_directory", "   ");
    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), QDir(homePath()).filePath("Music"));
    EXPECT_TRUE(QFileInfo(homeFile("Music")).isDir());

    QDir().mkpath(homeFile("profile"));
    qputenv("USERPROFILE", homeFile("profile").toLocal8Bit());
    EXPECT_EQ(service.songsDir(), homeFile("profile/Music"));
    qunsetenv("USERPROFILE");
}

TEST_F(SongsDirTest, WithoutAUsableHomeTheSupportFolderIsUsedNeverTheRoot)
{
    settings.setMusicDirectory(std::nullopt);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/");
    DownloadService service(chain, homeSettings());
    const QString dir = service.songsDir();
    qputenv("HOME", savedHome);
    EXPECT_EQ(dir, supportSongs());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(SongsDirTest, FallbackTakesOverTheOldFolderAndLooseSupportFiles)
{
    settings.setMusicDirectory(std::nullopt);
    qputenv("HOME", homeFile("plain-file").toLocal8Bit()); // a home whose Music cannot be made
    put(homeFile("plain-file"));
    const QDir support(AppPaths::appSupportDir());
    const QString oldSong = put(support.filePath("şarkılar/old.mp3"));
    const QString loose = put(support.filePath("loose.ogg"), "loose");
    put(support.filePath("libCachedImageData.json"));
    put(support.filePath("libCachedImageData/x.png"));
    settings.saveLocalSongs({{"o", "old", "", "", oldSong}, {"l", "loose", "", "", loose}});

    DownloadService service(chain, homeSettings());
    EXPECT_EQ(service.songsDir(), supportSongs());
    qputenv("HOME", homePath().toLocal8Bit());
    EXPECT_TRUE(QFileInfo::exists(support.filePath("songs/old.mp3")));
    EXPECT_FALSE(QFileInfo::exists(support.filePath("şarkılar")));
    EXPECT_EQ(contents(support.filePath("songs/loose.ogg")), "loose");
    EXPECT_FALSE(QFileInfo::exists(support.filePath("libCachedImageData.json")));
    EXPECT_FALSE(QFileInfo::exists(support.filePath("libCachedImageData")));
    EXPECT_EQ(storedPaths(), QStringList({support.filePath("songs/old.mp3"), support.filePath("songs/loose.ogg")}));
}

TEST_F(SongsDirTest, SyncFailsQuietlyWhenNoFolderCanBeMade)
{
    settings.setMusicDirectory(std::nullopt);
    put(homeFile("plain-file"));
    qputenv("HOME", homeFile("plain-file").toLocal8Bit());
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
        program = homeFile("Program");
        QDir().mkpath(program);
    }
    void migrate()
    {
        DownloadService service(chain, homeSettings());
        await(service.migrateLibrary(program));
    }
    QString program;
};
} // namespace

TEST_F(MigrationTest, LegacyFilesMoveFlatUnderFreeNamesWithTheirRecords)
{
    put(inMusic("a.mp3"), "music");
    const QString legacyA = put(program + "/songs/a.mp3", "legacy");
    const QString deep = put(program + "/şarkılar/sub/b.mp3", "deep");
    put(program + "/şarkılar/notes.txt");
    settings.saveLocalSongs({{"L1", "a", "", "", legacyA}, {"L2", "b", "", "", deep}});
    settings.setFavorite("L1", true);

    migrate();
    EXPECT_EQ(contents(inMusic("a.mp3")), "music");
    EXPECT_EQ(contents(inMusic("a (2).mp3")), "legacy");
    EXPECT_EQ(contents(inMusic("b.mp3")), "deep");
    EXPECT_EQ(storedPaths(), QStringList({inMusic("a (2).mp3"), inMusic("b.mp3")}));
    EXPECT_EQ(settings.getFavoriteIds(), QStringList({"L1"}));
    EXPECT_FALSE(QFileInfo::exists(program + "/songs"));             // held only audio
    EXPECT_TRUE(QFileInfo::exists(program + "/şarkılar/notes.txt")); // still holds something
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));

    put(program + "/songs/late.mp3");
    migrate(); // once only
    EXPECT_TRUE(QFileInfo::exists(program + "/songs/late.mp3"));
}

TEST_F(MigrationTest, ALegacyFolderThatIsTheMusicFolderIsLeftAlone)
{
    settings.setMusicDirectory(program + "/songs");
    const QString song = put(program + "/songs/a.mp3");
    migrate();
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(QDir(program + "/songs").entryList(QDir::Files), QStringList({"a.mp3"}));
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));
}

TEST_F(MigrationTest, AFailureLeavesTheFlagUnsetAndTheNextStartRepeats)
{
    put(program + "/songs/a.mp3");
    settings.setMusicDirectory(std::nullopt);
    put(homeFile("plain-file"));
    qputenv("HOME", homeFile("plain-file").toLocal8Bit());
    qputenv("XDG_DATA_HOME", homeFile("plain-file/data").toLocal8Bit());
    migrate();
    pointHomeAt(homePath());
    EXPECT_FALSE(settings.store().get(PrefKeys::libraryMigratedV2));
    EXPECT_TRUE(QFileInfo::exists(program + "/songs/a.mp3"));

    settings.setMusicDirectory(music);
    migrate();
    EXPECT_TRUE(settings.store().get(PrefKeys::libraryMigratedV2));
    EXPECT_TRUE(QFileInfo::exists(inMusic("a.mp3")));
}

TEST_F(MigrationTest, AnUnreachableMusicFolderLeavesTheLibraryAloneAndTheFlagUnset)
{
    // A music folder that cannot exist: its parent is a file (an unplugged drive behaves the same).
    put(homeFile("plain-file"));
    settings.setMusicDirectory(homeFile("plain-file/Music"));
    const QString legacy = put(program + "/songs/a.mp3");
    settings.saveLocalSongs({{"s1", "One", "", "", homeFile("plain-file/Music/one.mp3")}});
    settings.setFavorite("s1", true);
    const Playlist list = settings.createPlaylist("Trip");
    settings.addToPlaylist(list.id, "s1");

    migrate();
    EXPECT_EQ(settings.getRawLocalSongs().size(), 1);
    EXPECT_EQ(settings.getFavoriteIds(), QStringList({"s1"}));
    EXPECT_EQ(settings.getPlaylists().first().songIds, QStringList({"s1"}));
    EXPECT_TRUE(QFileInfo::exists(legacy));
    EXPECT_FALSE(settings.store().get(PrefKeys::libraryMigratedV2)); // tried again once the folder is back
}
