/*
 * Tests the collections side of SettingsService in a temporary home: liked songs, playlists and
 * their folders, streamed and downloaded song data, and which edits bump the shared library-change
 * counter. Before each test the fixture creates one playlist holding s1 and s2 in folder "Trips"
 * and sets the liked list to s1, s2, s3. stored() reads the first stored playlist back, so tests
 * check what was persisted rather than what an edit call returned. Some checks read the raw
 * preference store to pin down the stored form or to show that an edit with nothing to change left
 * the stored text as it was.
 */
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
        // The base fixture's SetUp runs before any collection edit.
        TempHomeTest::SetUp();
        // The name carries surrounding blanks; PlaylistEdits shows it is stored trimmed as "Road".
        list = settings.collections().createPlaylist(QStringLiteral("  Road  "));
        settings.collections().addToPlaylist(list.id, QStringLiteral("s1"));
        settings.collections().addToPlaylist(list.id, QStringLiteral("s2"));
        settings.collections().setPlaylistFolder(list.id, QString(QStringLiteral("Trips")));
        settings.collections().replaceFavorites({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")});
    }

    // value(0) returns a default-constructed Playlist when none is stored, so reading after a
    // deletion does not index out of range.
    Playlist stored() const { return settings.collections().getPlaylists().value(0); }

    SettingsService settings = homeSettings();
    // The playlist created in SetUp; its id is reused by the tests and by the notification cases.
    Playlist list;
};

// Liked-song and playlist edits raise libraryChanges; the replacements that library sync uses,
// covers, folders and metadata do not.
TEST_F(CollectionsTest, WhichOperationsNotify)
{
    struct Case {
        const char* name;
        std::function<void()> op;
        // The expected rise in the counter and also the expected number of changed signals; one
        // signal per bump.
        int bumps;
    };
    // The cases run in order on one fixture, so state carries over: s7 is added before later
    // cases, and "delete playlist" comes last so every earlier case still finds the playlist. A
    // bump depends on whether the playlist exists, not on whether anything changed. Removing a
    // song the playlist lacks, renaming to blanks (which keeps the old name) and reordering to an
    // empty list all bump once, while the same edits on the unknown "pl_0" bump nothing.
    const Case cases[] = {
        {"like", [&] { settings.collections().setFavorite(QStringLiteral("s9"), true); }, 1},
        {"unlike", [&] { settings.collections().setFavorite(QStringLiteral("s9"), false); }, 1},
        {"replace favourites", [&] { settings.collections().replaceFavorites({QStringLiteral("s1")}); }, 0},
        {"reorder favourites", [&] { settings.collections().reorderFavorites({QStringLiteral("s1")}); }, 0},
        {"create playlist", [&] { settings.collections().createPlaylist(QStringLiteral("x")); }, 1},
        {"add new song", [&] { settings.collections().addToPlaylist(list.id, QStringLiteral("s7")); }, 1},
        {"add held song", [&] { settings.collections().addToPlaylist(list.id, QStringLiteral("s1")); }, 0},
        {"add to unknown playlist",
            [&] { settings.collections().addToPlaylist(QStringLiteral("pl_0"), QStringLiteral("s1")); }, 0},
        {"remove from playlist", [&] { settings.collections().removeFromPlaylist(list.id, QStringLiteral("nothing")); },
            1},
        {"rename blank", [&] { settings.collections().renamePlaylist(list.id, QStringLiteral("   ")); }, 1},
        {"reorder playlist", [&] { settings.collections().reorderPlaylist(list.id, {}); }, 1},
        // A playlist deleted meanwhile: nothing to change, nothing to wake.
        {"remove from unknown playlist",
            [&] { settings.collections().removeFromPlaylist(QStringLiteral("pl_0"), QStringLiteral("s1")); }, 0},
        {"rename unknown playlist",
            [&] { settings.collections().renamePlaylist(QStringLiteral("pl_0"), QStringLiteral("New")); }, 0},
        {"reorder unknown playlist",
            [&] { settings.collections().reorderPlaylist(QStringLiteral("pl_0"), {QStringLiteral("s1")}); }, 0},
        {"set cover", [&] { settings.collections().setPlaylistCover(list.id, QString(QStringLiteral("/c.jpg"))); }, 0},
        {"set folder", [&] { settings.collections().setPlaylistFolder(list.id, QString(QStringLiteral("F"))); }, 0},
        {"replace playlists", [&] { settings.collections().replacePlaylists(settings.collections().getPlaylists()); },
            0},
        {"remove id everywhere", [&] { settings.collections().removeSongIdFromCollections(QStringLiteral("s1")); }, 0},
        {"streamed meta",
            [&] {
                settings.collections().saveStreamedMeta(
                    Song{QStringLiteral("42"), QStringLiteral("t"), QStringLiteral("a")});
            },
            0},
        {"delete playlist", [&] { settings.collections().deletePlaylist(list.id); }, 1},
    };
    for (const Case& c : cases) {
        // A fresh spy per case keeps signal counts from adding up across cases.
        QSignalSpy spy(&homeChanges(), &LibraryChanges::changed);
        const int before = homeChanges().value();
        c.op();
        // The counter and the signal are checked separately, so a bump with no signal, or a signal
        // with no bump, both fail.
        EXPECT_EQ(homeChanges().value() - before, c.bumps) << c.name;
        EXPECT_EQ(spy.count(), c.bumps) << c.name;
    }
}

TEST_F(CollectionsTest, Favourites)
{
    // Liking a song that is already liked moves it to the front instead of adding it twice.
    settings.collections().setFavorite(QStringLiteral("s2"), true);
    EXPECT_EQ(settings.collections().getFavoriteIds(),
        (QStringList{QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("s3")}));
    settings.collections().setFavorite(QStringLiteral("s1"), false);
    EXPECT_EQ(settings.collections().getFavoriteIds(), (QStringList{QStringLiteral("s2"), QStringLiteral("s3")}));
    settings.collections().replaceFavorites(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Listed ids move to the front in the given order: "unliked" is not liked and is ignored, and
    // the second "c" is placed once. Unlisted b and d follow in their old order, giving c, a, b,
    // d.
    settings.collections().reorderFavorites(
        {QStringLiteral("c"), QStringLiteral("unliked"), QStringLiteral("a"), QStringLiteral("c")});
    EXPECT_EQ(settings.collections().getFavoriteIds(),
        (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(settings.collections().getFavoriteIdsSet(),
        (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // The raw store holds the same ordered list, so the reorder was written and not only cached.
    EXPECT_EQ(homeStore().getStringList(QStringLiteral("favorite_songs_default")),
        (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
}

TEST_F(CollectionsTest, PlaylistEdits)
{
    EXPECT_EQ(stored().name, QStringLiteral("Road"));
    EXPECT_TRUE(stored().createdAt.has_value());
    // A blank name falls back to a fixed default name instead of being stored empty.
    EXPECT_EQ(settings.collections().createPlaylist(QStringLiteral("   ")).name, QStringLiteral("Çalma listesi"));
    // Ids come from a strictly increasing clock: one tick cannot give two playlists one id.
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i)
        ids.insert(settings.collections().createPlaylist(QStringLiteral("p")).id);
    EXPECT_EQ(ids.size(), 20);
    EXPECT_TRUE(list.id.startsWith(QStringLiteral("pl_")));

    // addToPlaylist reports true only when the song was not already in the playlist.
    EXPECT_TRUE(settings.collections().addToPlaylist(list.id, QStringLiteral("s1x")));
    EXPECT_FALSE(settings.collections().addToPlaylist(list.id, QStringLiteral("s1x")));
    // replacePlaylists stores the list as given, duplicate "a" included, which a plain add would
    // not allow.
    settings.collections().replacePlaylists({stored().copyWith(
        {.songIds = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}})});
    // "c" and "a" go first in the given order and the unknown "x" is skipped. The remaining b and
    // the second a keep their order, giving c, a, b, a.
    settings.collections().reorderPlaylist(list.id, {QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("a")});
    // Each stored entry is placed once: a song held twice keeps both places.
    EXPECT_EQ(stored().songIds,
        (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    // Every occurrence of "a" is removed, not just the first.
    settings.collections().removeFromPlaylist(list.id, QStringLiteral("a"));
    EXPECT_EQ(stored().songIds, (QStringList{QStringLiteral("c"), QStringLiteral("b")}));

    // A blank rename keeps the old name; a non-blank one is trimmed.
    settings.collections().renamePlaylist(list.id, QStringLiteral("  "));
    EXPECT_EQ(stored().name, QStringLiteral("Road"));
    settings.collections().renamePlaylist(list.id, QStringLiteral(" Home "));
    EXPECT_EQ(stored().name, QStringLiteral("Home"));

    settings.collections().setPlaylistCover(list.id, QString(QStringLiteral("/c.jpg")));
    EXPECT_EQ(stored().coverPath, QStringLiteral("/c.jpg"));
    // nullopt clears the cover rather than storing an empty path.
    settings.collections().setPlaylistCover(list.id, std::nullopt);
    EXPECT_FALSE(stored().coverPath.has_value());
}

TEST_F(CollectionsTest, FoldersAndDeletion)
{
    const QString key = homeSettings().key(PrefKeys::playlistFolders).name;
    // Raw stored map: one valid entry, one empty folder and one non-string value. Only the entry
    // naming a non-empty folder is read back.
    homeStore().setString(key, QString(QStringLiteral(R"({"%1":"Trips","pl_x":"","pl_y":3})")).arg(list.id));
    EXPECT_EQ(
        settings.collections().getPlaylistFolders(), (QHash<QString, QString>{{list.id, QStringLiteral("Trips")}}));
    // A blank folder for an id with no entry changes nothing, so the stored text, still holding
    // "pl_y", is left as written.
    settings.collections().setPlaylistFolder(QStringLiteral("pl_z"), QString(QStringLiteral("  ")));
    EXPECT_TRUE(homeStore().getString(key)->contains(QStringLiteral("pl_y"))); // nothing to remove: not rewritten

    const Playlist loose = settings.collections().createPlaylist(QStringLiteral("loose"));
    homeStore().remove(key);
    // The folder map key is absent here; deleting a playlist that has no folder must not create
    // it.
    settings.collections().deletePlaylist(loose.id);
    EXPECT_FALSE(homeStore().contains(key)); // a playlist without folder writes no folder map

    settings.collections().setPlaylistFolder(list.id, QString(QStringLiteral(" Trips ")));
    // Deleting a playlist also removes its folder entry, so both getters come back empty.
    settings.collections().deletePlaylist(list.id);
    EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
    EXPECT_TRUE(settings.collections().getPlaylistFolders().isEmpty());
}

TEST_F(CollectionsTest, StreamedAndDownloadedSongs)
{
    const Song server{QStringLiteral("42"), QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
        215000, std::nullopt, QStringLiteral("http://s/42"), QStringLiteral("http://s/42/dl")};
    settings.collections().saveStreamedMeta(server);
    QJsonObject map = settings.readMap(PrefKeys::streamedSongsMeta);
    // Three broken entries are written beside the valid one: text that is not JSON, a value that
    // is not text, and JSON with a member of the wrong type.
    map.insert(QStringLiteral("bad-json"), QStringLiteral("{nope"));
    map.insert(QStringLiteral("not-text"), 5);
    map.insert(QStringLiteral("bad-member"), QStringLiteral(R"({"id":"7","title":3})"));
    settings.writeMap(PrefKeys::streamedSongsMeta, map);
    // getStreamedSongs skips every broken entry and keeps the valid one with its duration and
    // stream address.
    const QHash<QString, Song> songs = settings.collections().getStreamedSongs();
    ASSERT_EQ(songs.keys(), QStringList{QStringLiteral("42")});
    EXPECT_EQ(songs[QStringLiteral("42")].duration, 215000);
    EXPECT_EQ(songs[QStringLiteral("42")].streamUrl, QStringLiteral("http://s/42"));

    settings.collections().addDownloadedSong(QStringLiteral("42"));
    settings.collections().addDownloadedSong(QStringLiteral("43"));
    // Adding "42" again keeps one entry at its first position.
    settings.collections().addDownloadedSong(QStringLiteral("42"));
    EXPECT_EQ(settings.collections().getDownloadedSongIds(), (QStringList{QStringLiteral("42"), QStringLiteral("43")}));
    settings.collections().saveDownloadedSongMeta(QStringLiteral("42"), QStringLiteral("T"), QStringLiteral("A"),
        QStringLiteral(""), QStringLiteral("/m/42.mp3"));
    // The downloaded-song data is stored as compact JSON text in this member order, the empty
    // album included.
    EXPECT_EQ(settings.readMap(PrefKeys::downloadedSongsMeta).value(QStringLiteral("42")).toString(),
        QStringLiteral(R"({"title":"T","artist":"A","album":"","localPath":"/m/42.mp3"})"));
}

TEST_F(CollectionsTest, RemoveSongIdFromCollections)
{
    settings.collections().replacePlaylists({stored().copyWith(
        {.songIds = QStringList{QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("s2")}})});
    // The id goes from the liked list and from every place it holds in a playlist, both copies
    // included.
    settings.collections().removeSongIdFromCollections(QStringLiteral("s2"));
    EXPECT_EQ(settings.collections().getFavoriteIds(), (QStringList{QStringLiteral("s1"), QStringLiteral("s3")}));
    EXPECT_EQ(stored().songIds, QStringList{QStringLiteral("s1")});
}
