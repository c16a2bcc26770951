#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "support/TempHome.h"

namespace {

QStringList idsOf(const QList<LocalSong>& songs)
{
    QStringList ids;
    for (const LocalSong& s : songs)
        ids.append(s.id);
    return ids;
}
} // namespace

class LibraryTest : public tavix::test::TempHomeTest {
protected:
    // A file of `size` bytes under the temporary home; returns its path.
    QString makeFile(const QString& relative, int size = 10)
    {
        const QString path = homeFile(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    }

    LocalSong song(const QString& id, const QString& path) { return LocalSong{id, "T " + id, "A", "", path}; }

    SettingsService settings = homeSettings();
};

// Copies of one file (same name and size) collapse to one record: a liked or listed copy wins,
// then the shallowest path; the result keeps stored order.
TEST_F(LibraryTest, UniqueSongsPreferCollectionsThenTheShallowestCopy)
{
    const QString shallow = makeFile("Music/song.mp3");
    const QString deep = makeFile("Music/a/b/Song.MP3");
    const QString other = makeFile("Music/other.mp3", 10);
    const QString sameNameOtherSize = makeFile("Music/c/song.mp3", 11);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList expected;
    };
    const Case cases[] = {
        {"neither in a collection", [] {}, {"other", "shallow", "sized"}},
        {"the deeper copy is liked", [&] { settings.setFavorite("deep", true); }, {"deep", "other", "sized"}},
        {"the deeper copy is in a playlist", [&] { settings.addToPlaylist(settings.createPlaylist("p").id, "deep"); },
            {"deep", "other", "sized"}},
        {"both are liked",
            [&] {
                settings.replaceFavorites({"deep", "shallow"});
            },
            {"other", "shallow", "sized"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        homeStore().remove(homeSettings().key(PrefKeys::favoriteSongs));
        homeStore().remove(homeSettings().key(PrefKeys::playlists));
        // "deep" is stored first: the chosen copy still sits at its own stored place.
        settings.saveLocalSongs(
            {song("deep", deep), song("other", other), song("shallow", shallow), song("sized", sameNameOtherSize)});
        c.arrange();
        EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), c.expected);
    }
}

// The one-per-copy list is kept between reads; every change it derives from shows at the next
// read: a song added, edited or deleted, a copy liked or listed, another profile.
TEST_F(LibraryTest, UniqueSongsShowEveryChangeAtOnce)
{
    const QString a = makeFile("Music/a.mp3");
    const QString b = makeFile("Music/b.mp3");
    const QString deep = makeFile("Music/x/a.mp3");
    settings.saveLocalSongs({song("a", a), song("b", b)});
    ASSERT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"a", "b"}));

    const QString c = makeFile("Music/c.mp3");
    settings.addLocalSong(song("c", c));
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"a", "b", "c"}));

    settings.setSongOverride("b", "Edited", "Someone", "Album");
    const QList<LocalSong> edited = settings.getLocalSongsUnique();
    ASSERT_EQ(edited.size(), 3);
    EXPECT_EQ(edited[1].title, "Edited");
    EXPECT_EQ(edited[1].artist, "Someone");

    settings.removeLocalSong("a");
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"b", "c"}));

    // A deeper copy of a.mp3: the shallow one wins until the deeper one is liked.
    settings.saveLocalSongs({song("a", a), song("b", b), song("deep", deep)});
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"a", "b"}));
    settings.setFavorite("deep", true);
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"b", "deep"}));
    settings.setFavorite("deep", false);
    settings.addToPlaylist(settings.createPlaylist("p").id, "deep");
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"b", "deep"}));

    // Another profile has its own library.
    homeStore().set(PrefKeys::activeProfile, "other");
    EXPECT_TRUE(settings.getLocalSongsUnique().isEmpty());
    settings.saveLocalSongs({song("o", c)});
    EXPECT_EQ(idsOf(settings.getLocalSongsUnique()), (QStringList{"o"}));
}

// A large library's records are one long stored text, kept as its UTF-8 and read by revision:
// a song added, edited or deleted shows at the next read, and the list reads back after a reopen.
TEST_F(LibraryTest, ALargeLibraryShowsEveryChangeAtOnce)
{
    QList<LocalSong> songs;
    for (int i = 0; i < 2000; ++i)
        songs.append(
            LocalSong{QString::number(i), QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(i % 10),
                QStringLiteral("Album %1").arg(i % 20), QStringLiteral("/m/Artist/Album/Track %1.mp3").arg(i)});
    settings.saveLocalSongs(songs);
    const QString storeKey = settings.key(PrefKeys::localSongs);
    ASSERT_GE(homeStore().getTextUtf8(storeKey)->size(), 64 * 1024);
    ASSERT_EQ(settings.getRawLocalSongs().size(), 2000);
    ASSERT_EQ(settings.getLocalSongsUnique().size(), 2000);

    settings.addLocalSong(LocalSong{"new", "New", "Someone", "", "/m/new.mp3"});
    EXPECT_EQ(settings.getRawLocalSongs().size(), 2001);
    EXPECT_EQ(settings.getLocalSongsUnique().last().id, "new");

    settings.setSongOverride("7", "Edited", "Artist 7", "Album 7");
    EXPECT_EQ(settings.getLocalSongsUnique()[7].title, "Edited");

    settings.removeLocalSong("0");
    const QList<LocalSong> left = settings.getLocalSongsUnique();
    ASSERT_EQ(left.size(), 2000);
    EXPECT_EQ(left.first().id, "1");
    EXPECT_EQ(left[6].title, "Edited");

    closeHomeStore();
    SettingsService reopened = homeSettings();
    const QList<LocalSong> read = reopened.getRawLocalSongs();
    ASSERT_EQ(read.size(), 2000);
    EXPECT_EQ(read[5].artist, "Artist 6");
    EXPECT_EQ(read[5].album, "Album 6");
    EXPECT_EQ(read.last().id, "new");
    EXPECT_EQ(reopened.getLocalSongsUnique()[6].title, "Edited");
}

TEST_F(LibraryTest, CopyKeysAndFindCopies)
{
    // Missing files: the key is the normalised path, blind to letter case and "\" versus "/".
    EXPECT_EQ(SettingsService::copyKey(song("a", "C:\\Music\\X.mp3")), "path:c:/music/x.mp3");
    EXPECT_EQ(SettingsService::copyKey(song("a", "C:\\Music\\X.mp3")),
        SettingsService::copyKey(song("b", "c:/music/x.mp3/")));
    const QString one = makeFile("one/Track.mp3", 7);
    EXPECT_EQ(SettingsService::copyKey(song("a", one)), "track.mp3|7");
    EXPECT_EQ(SettingsService::depth("/a//b\\c.mp3"), 3);

    const QString two = makeFile("two/track.mp3", 7);
    const QList<LocalSong> list{song("x", one), song("y", makeFile("y.mp3")), song("z", two), song("x", "/gone.mp3")};
    EXPECT_EQ(idsOf(SettingsService::findCopies(list[0], list)), (QStringList{"x", "z", "x"}));
}

TEST_F(LibraryTest, OverridesApplyOnReadAndKeepTheirCover)
{
    settings.saveLocalSongs({LocalSong{"s1", "Tag title", "Tag artist", "Tag album", "/m/s1.mp3"},
        LocalSong{"s2", "Two", "B", "", "/m/s2.mp3"}});
    homeStore().setString(
        homeSettings().key(PrefKeys::songOverrides), R"({"s1":{"title":"Mine","artist":null},"s2":"not an object"})");
    const QList<LocalSong> songs = settings.getLocalSongs();
    EXPECT_EQ(songs[0].title, "Mine");
    EXPECT_EQ(songs[0].artist, "Tag artist");
    EXPECT_EQ(songs[0].path, "/m/s1.mp3");
    EXPECT_EQ(songs[1].title, "Two");
    EXPECT_EQ(settings.getRawLocalSongs()[0].title, "Tag title");
    EXPECT_EQ(settings.getSongOverrides().size(), 1);

    settings.setSongOverride("s1", "T", "A", "Al", QString("/covers/1.jpg"));
    settings.setSongOverride("s1", "T2", "A", "Al"); // no cover given: the old one stays
    EXPECT_EQ(settings.getSongOverrides().value("s1").cover, "/covers/1.jpg");
    EXPECT_EQ(settings.getCoverPathOverrides(), (QHash<QString, QString>{{"/m/s1.mp3", "/covers/1.jpg"}}));

    const QString before = *homeStore().getString(homeSettings().key(PrefKeys::songOverrides));
    homeStore().setString(homeSettings().key(PrefKeys::songOverrides), before + " "); // a rewrite would drop the blank
    settings.clearSongOverride("s2-unknown");
    EXPECT_EQ(homeStore().getString(homeSettings().key(PrefKeys::songOverrides)), before + " ");
    settings.clearSongOverride("s1");
    EXPECT_TRUE(settings.getSongOverrides().isEmpty());
    EXPECT_TRUE(settings.getCoverPathOverrides().isEmpty());
}

TEST_F(LibraryTest, CleanupDropsMissingAndRepeatedPathsFromEverywhere)
{
    // B names A's file in other letter case (both exist here, as on a case-blind file system).
    const QString a = makeFile("Music/A.mp3");
    const QString b = makeFile("music/a.mp3");
    settings.saveLocalSongs(
        {song("A", a), song("B", b), song("C", homeFile("gone.mp3")), song("W", "https://server/x.mp3")});
    settings.replaceFavorites({"C", "A", "B"});
    const Playlist p = settings.createPlaylist("p");
    settings.replacePlaylists({p.copyWith({.songIds = QStringList{"B", "A", "C", "B"}})});

    EXPECT_EQ(settings.cleanupLibrary(), 2);
    EXPECT_EQ(idsOf(settings.getRawLocalSongs()), (QStringList{"A", "W"}));
    EXPECT_EQ(settings.getFavoriteIds(), QStringList{"A"});
    EXPECT_EQ(settings.getPlaylists()[0].songIds, QStringList{"A"});

    // Nothing to do: nothing is written (a rewrite would drop the blank).
    const QString key = homeSettings().key(PrefKeys::localSongs);
    homeStore().setString(key, *homeStore().getString(key) + " ");
    EXPECT_EQ(settings.cleanupLibrary(), 0);
    EXPECT_TRUE(homeStore().getString(key)->endsWith(' '));
}

TEST_F(LibraryTest, CleanupKeepsTheIdOfAKeptRecordInCollections)
{
    settings.saveLocalSongs(
        {song("A", makeFile("A.mp3")), song("A", makeFile("a.mp3")), song("gone", homeFile("gone.mp3"))});
    settings.replaceFavorites({"A", "gone"});
    EXPECT_EQ(settings.cleanupLibrary(), 2);
    EXPECT_EQ(settings.getFavoriteIds(), QStringList{"A"});
}

TEST_F(LibraryTest, MigrateStoredPathsRewritesOnlyPathsBelowTheRoot)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/old/music/a.mp3", "/new/songs/a.mp3"},
        {"/OLD/Music/sub/b.mp3", "/new/songs/sub/b.mp3"},
        {"/old/music", "/new/songs"},
        {"/old/musicals/c.mp3", "/old/musicals/c.mp3"},
        {"/elsewhere/d.mp3", "/elsewhere/d.mp3"},
    };
    for (const char* root : {"/old/music", "/old/music/"}) {
        SCOPED_TRACE(root);
        QList<LocalSong> songs;
        for (const Case& c : cases)
            songs.append(song(c.path, c.path));
        settings.saveLocalSongs(songs);
        settings.migrateStoredPaths(root, "/new/songs");
        const QList<LocalSong> after = settings.getRawLocalSongs();
        for (qsizetype i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].path, cases[i].expected) << cases[i].path;
    }

    const QString key = homeSettings().key(PrefKeys::localSongs);
    homeStore().setString(key, *homeStore().getString(key) + " ");
    settings.migrateStoredPaths("/nowhere", "/x");
    EXPECT_TRUE(homeStore().getString(key)->endsWith(' '));
}

TEST_F(LibraryTest, AddAndRemoveLocalSongs)
{
    settings.addLocalSong(song("s1", "/a.mp3"));
    settings.addLocalSong(song("s1", "/other.mp3"));
    settings.addLocalSong(song("s2", "/a.mp3")); // same path, new id: the next clean-up decides
    settings.addLocalSong(song("s1", "/third.mp3"));
    EXPECT_EQ(idsOf(settings.getRawLocalSongs()), (QStringList{"s1", "s2"}));
    settings.removeLocalSong("s1");
    EXPECT_EQ(idsOf(settings.getRawLocalSongs()), QStringList{"s2"});
}

TEST_F(LibraryTest, BrokenStoredListsReadAsEmpty)
{
    for (const char* stored : {"{broken", "{\"a\":1}", "[{\"id\":\"x\",\"title\":5,\"name\":5}]"}) {
        SCOPED_TRACE(stored);
        homeStore().setString(homeSettings().key(PrefKeys::localSongs), stored);
        homeStore().setString(homeSettings().key(PrefKeys::playlists), stored);
        EXPECT_TRUE(settings.getLocalSongs().isEmpty());
        EXPECT_TRUE(settings.getPlaylists().isEmpty());
    }
    homeStore().setString(homeSettings().key(PrefKeys::localSongs), R"([7,{"id":"x","path":"/x"}])");
    EXPECT_EQ(idsOf(settings.getLocalSongs()), QStringList{"x"});
}
