#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "support/TempHome.h"

class CollectionsTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        list = settings.createPlaylist("  Road  ");
        settings.addToPlaylist(list.id, "s1");
        settings.addToPlaylist(list.id, "s2");
        settings.setPlaylistFolder(list.id, QString("Trips"));
        settings.replaceFavorites({"s1", "s2", "s3"});
    }

    Playlist stored() const { return settings.getPlaylists().value(0); }

    SettingsService settings = homeSettings();
    Playlist list;
};

// Liked-song and playlist edits raise libraryChanges; the replacements that library sync uses,
// covers, folders and metadata do not.
TEST_F(CollectionsTest, WhichOperationsNotify)
{
    struct Case {
        const char* name;
        std::function<void()> op;
        int bumps;
    };
    const Case cases[] = {
        {"like", [&] { settings.setFavorite("s9", true); }, 1},
        {"unlike", [&] { settings.setFavorite("s9", false); }, 1},
        {"replace favourites", [&] { settings.replaceFavorites({"s1"}); }, 0},
        {"reorder favourites", [&] { settings.reorderFavorites({"s1"}); }, 0},
        {"create playlist", [&] { settings.createPlaylist("x"); }, 1},
        {"add new song", [&] { settings.addToPlaylist(list.id, "s7"); }, 1},
        {"add held song", [&] { settings.addToPlaylist(list.id, "s1"); }, 0},
        {"add to unknown playlist", [&] { settings.addToPlaylist("pl_0", "s1"); }, 0},
        {"remove from playlist", [&] { settings.removeFromPlaylist(list.id, "nothing"); }, 1},
        {"rename blank", [&] { settings.renamePlaylist(list.id, "   "); }, 1},
        {"reorder playlist", [&] { settings.reorderPlaylist(list.id, {}); }, 1},
        // A playlist deleted meanwhile: nothing to change, nothing to wake.
        {"remove from unknown playlist", [&] { settings.removeFromPlaylist("pl_0", "s1"); }, 0},
        {"rename unknown playlist", [&] { settings.renamePlaylist("pl_0", "New"); }, 0},
        {"reorder unknown playlist", [&] { settings.reorderPlaylist("pl_0", {"s1"}); }, 0},
        {"set cover", [&] { settings.setPlaylistCover(list.id, QString("/c.jpg")); }, 0},
        {"set folder", [&] { settings.setPlaylistFolder(list.id, QString("F")); }, 0},
        {"replace playlists", [&] { settings.replacePlaylists(settings.getPlaylists()); }, 0},
        {"remove id everywhere", [&] { settings.removeSongIdFromCollections("s1"); }, 0},
        {"streamed meta",
            [&] {
                settings.saveStreamedMeta(Song{"42", "t", "a"});
            },
            0},
        {"delete playlist", [&] { settings.deletePlaylist(list.id); }, 1},
    };
    for (const Case& c : cases) {
        QSignalSpy spy(&homeChanges(), &LibraryChanges::changed);
        const int before = homeChanges().value();
        c.op();
        EXPECT_EQ(homeChanges().value() - before, c.bumps) << c.name;
        EXPECT_EQ(spy.count(), c.bumps) << c.name;
    }
}

TEST_F(CollectionsTest, Favourites)
{
    settings.setFavorite("s2", true);
    EXPECT_EQ(settings.getFavoriteIds(), (QStringList{"s2", "s1", "s3"}));
    settings.setFavorite("s1", false);
    EXPECT_EQ(settings.getFavoriteIds(), (QStringList{"s2", "s3"}));
    settings.replaceFavorites({"a", "b", "c", "d"});
    settings.reorderFavorites({"c", "unliked", "a", "c"});
    EXPECT_EQ(settings.getFavoriteIds(), (QStringList{"c", "a", "b", "d"}));
    EXPECT_EQ(settings.getFavoriteIdsSet(), (QSet<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(homeStore().getStringList("favorite_songs_default"), (QStringList{"c", "a", "b", "d"}));
}

TEST_F(CollectionsTest, PlaylistEdits)
{
    EXPECT_EQ(stored().name, "Road");
    EXPECT_TRUE(stored().createdAt.has_value());
    EXPECT_EQ(settings.createPlaylist("   ").name, "Çalma listesi");
    // Ids come from a strictly increasing clock: one tick cannot give two playlists one id.
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i)
        ids.insert(settings.createPlaylist("p").id);
    EXPECT_EQ(ids.size(), 20);
    EXPECT_TRUE(list.id.startsWith("pl_"));

    EXPECT_TRUE(settings.addToPlaylist(list.id, "s1x"));
    EXPECT_FALSE(settings.addToPlaylist(list.id, "s1x"));
    settings.replacePlaylists({stored().copyWith({.songIds = QStringList{"a", "b", "a", "c"}})});
    settings.reorderPlaylist(list.id, {"c", "x", "a"});
    // Each stored entry is placed once: a song held twice keeps both places.
    EXPECT_EQ(stored().songIds, (QStringList{"c", "a", "b", "a"}));
    settings.removeFromPlaylist(list.id, "a");
    EXPECT_EQ(stored().songIds, (QStringList{"c", "b"}));

    settings.renamePlaylist(list.id, "  ");
    EXPECT_EQ(stored().name, "Road");
    settings.renamePlaylist(list.id, " Home ");
    EXPECT_EQ(stored().name, "Home");

    settings.setPlaylistCover(list.id, QString("/c.jpg"));
    EXPECT_EQ(stored().coverPath, "/c.jpg");
    settings.setPlaylistCover(list.id, std::nullopt);
    EXPECT_FALSE(stored().coverPath.has_value());
}

TEST_F(CollectionsTest, FoldersAndDeletion)
{
    const QString key = homeSettings().key(PrefKeys::playlistFolders);
    homeStore().setString(key, QString(R"({"%1":"Trips","pl_x":"","pl_y":3})").arg(list.id));
    EXPECT_EQ(settings.getPlaylistFolders(), (QHash<QString, QString>{{list.id, "Trips"}}));
    settings.setPlaylistFolder("pl_z", QString("  "));
    EXPECT_TRUE(homeStore().getString(key)->contains("pl_y")); // nothing to remove: not rewritten

    const Playlist loose = settings.createPlaylist("loose");
    homeStore().remove(key);
    settings.deletePlaylist(loose.id);
    EXPECT_FALSE(homeStore().contains(key)); // a playlist without folder writes no folder map

    settings.setPlaylistFolder(list.id, QString(" Trips "));
    settings.deletePlaylist(list.id);
    EXPECT_TRUE(settings.getPlaylists().isEmpty());
    EXPECT_TRUE(settings.getPlaylistFolders().isEmpty());
}

TEST_F(CollectionsTest, StreamedAndDownloadedSongs)
{
    const Song server{"42", "Title", "Artist", "Album", 215000, std::nullopt, "http://s/42", "http://s/42/dl"};
    settings.saveStreamedMeta(server);
    QJsonObject map = settings.readMap(PrefKeys::streamedSongsMeta);
    map.insert("bad-json", "{nope");
    map.insert("not-text", 5);
    map.insert("bad-member", R"({"id":"7","title":3})");
    settings.writeMap(PrefKeys::streamedSongsMeta, map);
    const QHash<QString, Song> songs = settings.getStreamedSongs();
    ASSERT_EQ(songs.keys(), QStringList{"42"});
    EXPECT_EQ(songs["42"].duration, 215000);
    EXPECT_EQ(songs["42"].streamUrl, "http://s/42");

    settings.addDownloadedSong("42");
    settings.addDownloadedSong("43");
    settings.addDownloadedSong("42");
    EXPECT_EQ(settings.getDownloadedSongIds(), (QStringList{"42", "43"}));
    settings.saveDownloadedSongMeta("42", "T", "A", "", "/m/42.mp3");
    EXPECT_EQ(settings.readMap(PrefKeys::downloadedSongsMeta).value("42").toString(),
        R"({"title":"T","artist":"A","album":"","localPath":"/m/42.mp3"})");
}

TEST_F(CollectionsTest, RemoveSongIdFromCollections)
{
    settings.replacePlaylists({stored().copyWith({.songIds = QStringList{"s2", "s1", "s2"}})});
    settings.removeSongIdFromCollections("s2");
    EXPECT_EQ(settings.getFavoriteIds(), (QStringList{"s1", "s3"}));
    EXPECT_EQ(stored().songIds, QStringList{"s1"});
}
