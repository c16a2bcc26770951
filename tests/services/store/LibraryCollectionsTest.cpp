/*
 * Tests the library-records side of SettingsService: reading stored local-song records, applying
 * user edits, collapsing copies of one file to one record, cleaning up and moving stored paths,
 * and parsing large stored lists on a worker after a restart. Files are created for real under a
 * temporary home, so copy detection by file name and size sees actual sizes. song() gives each
 * record the title "T " plus its id, which keeps expected titles predictable. Several tests append
 * a blank to stored text and check it survives, showing an operation with nothing to change writes
 * nothing. The last tests open a second store on the same file to stand for a fresh start.
 */
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"
#include "services/store/SongListReading.h"
#include "support/Await.h"
#include "support/SongRecords.h"
#include "support/TempHome.h"

namespace {

// Reduces records to their ids in order, so expectations compare as plain string lists.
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
        // The parent folders are created first so nested paths like "Music/a/b" can be written.
        const QString path = homeFile(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT rather than ASSERT: the path is still returned after a failed open, and the
        // failure is reported.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is size 'x' bytes, so the file's size on disk equals size; copy keys use
        // that size.
        f.write(QByteArray(size, 'x'));
        return path;
    }

    // Builds a record with title "T <id>", artist "A" and an empty album at the given path.
    LocalSong song(const QString& id, const QString& path)
    {
        return tavix::test::localSong(id,
            {.title = QStringLiteral("T ") + id,
                .artist = QStringLiteral("A"),
                .album = QStringLiteral(""),
                .path = path});
    }

    SettingsService settings = homeSettings();
};

// Copies of one file (same name and size) collapse to one record: a liked or listed copy wins,
// then the shallowest path; the result keeps stored order.
TEST_F(LibraryTest, UniqueSongsPreferCollectionsThenTheShallowestCopy)
{
    // shallow and deep share a file name apart from letter case, and both are 10 bytes, so they
    // are copies. other has the same size but another name. sized has the same name but 11 bytes,
    // so it is not a copy of either.
    const QString shallow = makeFile(QStringLiteral("Music/song.mp3"));
    const QString deep = makeFile(QStringLiteral("Music/a/b/Song.MP3"));
    const QString other = makeFile(QStringLiteral("Music/other.mp3"), 10);
    const QString sameNameOtherSize = makeFile(QStringLiteral("Music/c/song.mp3"), 11);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList expected;
    };
    // The winning copy keeps the place of its own record. In the first case shallow wins by depth
    // and sits third, giving other, shallow, sized. When deep is liked or listed it wins and sits
    // first. When both are liked the tie falls back to depth, and shallow wins again.
    const Case cases[] = {
        {"neither in a collection", [] {},
            {QStringLiteral("other"), QStringLiteral("shallow"), QStringLiteral("sized")}},
        {"the deeper copy is liked", [&] { settings.collections().setFavorite(QStringLiteral("deep"), true); },
            {QStringLiteral("deep"), QStringLiteral("other"), QStringLiteral("sized")}},
        {"the deeper copy is in a playlist",
            [&] {
                settings.collections().addToPlaylist(
                    settings.collections().createPlaylist(QStringLiteral("p")).id, QStringLiteral("deep"));
            },
            {QStringLiteral("deep"), QStringLiteral("other"), QStringLiteral("sized")}},
        {"both are liked",
            [&] {
                settings.collections().replaceFavorites({QStringLiteral("deep"), QStringLiteral("shallow")});
            },
            {QStringLiteral("other"), QStringLiteral("shallow"), QStringLiteral("sized")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Favourites and playlists are cleared each round so an earlier case's like or playlist
        // does not decide a later one.
        homeStore().remove(homeSettings().key(PrefKeys::favoriteSongs));
        homeStore().remove(homeSettings().key(PrefKeys::playlists));
        // "deep" is stored first: the chosen copy still sits at its own stored place.
        settings.records().saveLocalSongs({song(QStringLiteral("deep"), deep), song(QStringLiteral("other"), other),
            song(QStringLiteral("shallow"), shallow), song(QStringLiteral("sized"), sameNameOtherSize)});
        c.arrange();
        EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()), c.expected);
    }
}

// Only records whose files share a name can be copies; a missing file is a copy of nothing but a
// record of its own path.
TEST_F(LibraryTest, UniqueSongsGroupOnlyRecordsOfTheSameFileNameAndSize)
{
    const QString one = makeFile(QStringLiteral("Music/one.mp3"));
    const QString copy = makeFile(QStringLiteral("Music/x/ONE.mp3"));
    const QString lone = makeFile(QStringLiteral("Music/lone.mp3"));
    const QString gone = homeFile(QStringLiteral("Music/y/one.mp3"));
    const QString goneAlone = homeFile(QStringLiteral("Music/gone.mp3"));
    // one and copy are copies (same name apart from case, same size), and one wins as the
    // shallower, keeping its own place. gone and goneTwice share a missing path and keep only
    // gone; goneAlone and goneAloneTwice likewise keep goneAlone. gone is named one.mp3 yet is not
    // grouped with the existing one.mp3.
    settings.records().saveLocalSongs(
        {song(QStringLiteral("copy"), copy), song(QStringLiteral("lone"), lone), song(QStringLiteral("gone"), gone),
            song(QStringLiteral("one"), one), song(QStringLiteral("goneAlone"), goneAlone),
            song(QStringLiteral("goneTwice"), gone), song(QStringLiteral("goneAloneTwice"), goneAlone)});
    EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()),
        (QStringList{
            QStringLiteral("lone"), QStringLiteral("gone"), QStringLiteral("one"), QStringLiteral("goneAlone")}));
}

// The one-per-copy list is kept between reads; every change it derives from shows at the next
// read: a song added, edited or deleted, a copy liked or listed, another profile.
TEST_F(LibraryTest, UniqueSongsShowEveryChangeAtOnce)
{
    const QString a = makeFile(QStringLiteral("Music/a.mp3"));
    const QString b = makeFile(QStringLiteral("Music/b.mp3"));
    const QString deep = makeFile(QStringLiteral("Music/x/a.mp3"));
    settings.records().saveLocalSongs({song(QStringLiteral("a"), a), song(QStringLiteral("b"), b)});
    ASSERT_EQ(idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    const QString c = makeFile(QStringLiteral("Music/c.mp3"));
    settings.records().addLocalSong(song(QStringLiteral("c"), c));
    EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    settings.records().setSongOverride(
        QStringLiteral("b"), QStringLiteral("Edited"), QStringLiteral("Someone"), QStringLiteral("Album"));
    const QList<LocalSong> edited = settings.records().getLocalSongsUnique();
    ASSERT_EQ(edited.size(), 3);
    // Index 1 is b; the edit shows in the collapsed list without saving the records again.
    EXPECT_EQ(edited[1].title, QStringLiteral("Edited"));
    EXPECT_EQ(edited[1].artist, QStringLiteral("Someone"));

    settings.records().removeLocalSong(QStringLiteral("a"));
    EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    // A deeper copy of a.mp3: the shallow one wins until the deeper one is liked.
    settings.records().saveLocalSongs(
        {song(QStringLiteral("a"), a), song(QStringLiteral("b"), b), song(QStringLiteral("deep"), deep)});
    // deep is a second copy of a.mp3, one folder lower, so a wins.
    EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    settings.collections().setFavorite(QStringLiteral("deep"), true);
    // Once deep is liked it replaces a and sits at its own stored place, after b.
    EXPECT_EQ(
        idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("b"), QStringLiteral("deep")}));
    settings.collections().setFavorite(QStringLiteral("deep"), false);
    settings.collections().addToPlaylist(
        settings.collections().createPlaylist(QStringLiteral("p")).id, QStringLiteral("deep"));
    // A playlist entry makes deep win just as a like does.
    EXPECT_EQ(
        idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("b"), QStringLiteral("deep")}));

    // Another profile has its own library.
    homeStore().set(PrefKeys::activeProfile, "other");
    EXPECT_TRUE(settings.records().getLocalSongsUnique().isEmpty());
    settings.records().saveLocalSongs({song(QStringLiteral("o"), c)});
    EXPECT_EQ(idsOf(settings.records().getLocalSongsUnique()), (QStringList{QStringLiteral("o")}));
}

// A large library's records are one long stored text, kept as its UTF-8 and read by revision:
// a song added, edited or deleted shows at the next read, and the list reads back after a reopen.
TEST_F(LibraryTest, ALargeLibraryShowsEveryChangeAtOnce)
{
    QList<LocalSong> songs;
    // Artists cycle by i % 10 and albums by i % 20, so song 6 has Artist 6 and Album 6.
    for (int i = 0; i < 2000; ++i)
        songs.append(
            LocalSong{QString::number(i), QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(i % 10),
                QStringLiteral("Album %1").arg(i % 20), QStringLiteral("/m/Artist/Album/Track %1.mp3").arg(i)});
    settings.records().saveLocalSongs(songs);
    const QString storeKey = settings.key(PrefKeys::localSongs).name;
    // The stored text must reach at least 64 KiB, so the large-list path is what gets tested.
    ASSERT_GE(homeStore().getTextUtf8(storeKey)->size(), 64 * 1024);
    ASSERT_EQ(settings.records().getRawLocalSongs().size(), 2000);
    // None of these paths exists and all differ, so no record collapses with another.
    ASSERT_EQ(settings.records().getLocalSongsUnique().size(), 2000);

    settings.records().addLocalSong(LocalSong{QStringLiteral("new"), QStringLiteral("New"), QStringLiteral("Someone"),
        QStringLiteral(""), QStringLiteral("/m/new.mp3")});
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 2001);
    EXPECT_EQ(settings.records().getLocalSongsUnique().last().id, QStringLiteral("new"));

    settings.records().setSongOverride(
        QStringLiteral("7"), QStringLiteral("Edited"), QStringLiteral("Artist 7"), QStringLiteral("Album 7"));
    EXPECT_EQ(settings.records().getLocalSongsUnique()[7].title, QStringLiteral("Edited"));

    // Removing "0" shifts every index down by one: the edited song 7 is now at index 6.
    settings.records().removeLocalSong(QStringLiteral("0"));
    const QList<LocalSong> left = settings.records().getLocalSongsUnique();
    ASSERT_EQ(left.size(), 2000);
    EXPECT_EQ(left.first().id, QStringLiteral("1"));
    EXPECT_EQ(left[6].title, QStringLiteral("Edited"));

    // Closing and reopening the store checks that the additions, removal and edit were all
    // written, not just cached.
    closeHomeStore();
    SettingsService reopened = homeSettings();
    const QList<LocalSong> read = reopened.records().getRawLocalSongs();
    ASSERT_EQ(read.size(), 2000);
    // Index 5 is now song 6; the raw records still hold its own tag artist and album.
    EXPECT_EQ(read[5].artist, QStringLiteral("Artist 6"));
    EXPECT_EQ(read[5].album, QStringLiteral("Album 6"));
    EXPECT_EQ(read.last().id, QStringLiteral("new"));
    EXPECT_EQ(reopened.records().getLocalSongsUnique()[6].title, QStringLiteral("Edited"));
}

TEST_F(LibraryTest, CopyKeysAndFindCopies)
{
    // Missing files: the key is the normalised path, blind to letter case and "\" versus "/".
    EXPECT_EQ(LibraryRecords::copyKey(song(QStringLiteral("a"), QStringLiteral("C:\\Music\\X.mp3"))),
        QStringLiteral("path:c:/music/x.mp3"));
    EXPECT_EQ(LibraryRecords::copyKey(song(QStringLiteral("a"), QStringLiteral("C:\\Music\\X.mp3"))),
        LibraryRecords::copyKey(song(QStringLiteral("b"), QStringLiteral("c:/music/x.mp3/"))));
    const QString one = makeFile(QStringLiteral("one/Track.mp3"), 7);
    // An existing file is keyed by its lowercased name and its byte size: "track.mp3|7".
    EXPECT_EQ(LibraryRecords::copyKey(song(QStringLiteral("a"), one)), QStringLiteral("track.mp3|7"));
    // Empty segments between separators do not count, and either slash separates, so a, b and
    // c.mp3 give 3.
    EXPECT_EQ(LibraryRecords::depth(QStringLiteral("/a//b\\c.mp3")), 3);

    const QString two = makeFile(QStringLiteral("two/track.mp3"), 7);
    const QList<LocalSong> list{song(QStringLiteral("x"), one),
        song(QStringLiteral("y"), makeFile(QStringLiteral("y.mp3"))), song(QStringLiteral("z"), two),
        song(QStringLiteral("x"), QStringLiteral("/gone.mp3"))};
    // z matches by name and size from another folder. The last record's missing /gone.mp3 has a
    // different key, yet it is returned as well; it shares the id "x" with the record asked about.
    EXPECT_EQ(idsOf(LibraryRecords::findCopies(list[0], list)),
        (QStringList{QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("x")}));
}

TEST_F(LibraryTest, OverridesApplyOnReadAndKeepTheirCover)
{
    settings.records().saveLocalSongs(
        {LocalSong{QStringLiteral("s1"), QStringLiteral("Tag title"), QStringLiteral("Tag artist"),
             QStringLiteral("Tag album"), QStringLiteral("/m/s1.mp3")},
            LocalSong{QStringLiteral("s2"), QStringLiteral("Two"), QStringLiteral("B"), QStringLiteral(""),
                QStringLiteral("/m/s2.mp3")}});
    // Raw stored edits: s1 replaces its title and has a null artist, and s2's entry is not an
    // object.
    homeStore().set(homeSettings().key(PrefKeys::songOverrides),
        QStringLiteral(R"({"s1":{"title":"Mine","artist":null},"s2":"not an object"})"));
    const QList<LocalSong> songs = settings.records().getLocalSongs();
    EXPECT_EQ(songs[0].title, QStringLiteral("Mine"));
    // A null member keeps the tag value, and the path is never edited.
    EXPECT_EQ(songs[0].artist, QStringLiteral("Tag artist"));
    EXPECT_EQ(songs[0].path, QStringLiteral("/m/s1.mp3"));
    EXPECT_EQ(songs[1].title, QStringLiteral("Two"));
    // Raw reads ignore edits; only getLocalSongs applies them.
    EXPECT_EQ(settings.records().getRawLocalSongs()[0].title, QStringLiteral("Tag title"));
    // The non-object entry for s2 is dropped, leaving one edit.
    EXPECT_EQ(settings.records().getSongOverrides().size(), 1);

    settings.records().setSongOverride(QStringLiteral("s1"), QStringLiteral("T"), QStringLiteral("A"),
        QStringLiteral("Al"), QString(QStringLiteral("/covers/1.jpg")));
    settings.records().setSongOverride(QStringLiteral("s1"), QStringLiteral("T2"), QStringLiteral("A"),
        QStringLiteral("Al")); // no cover given: the old one stays
    EXPECT_EQ(settings.records().getSongOverrides().value(QStringLiteral("s1")).cover, QStringLiteral("/covers/1.jpg"));
    // Cover edits are reported keyed by the song's file path, not by its id.
    EXPECT_EQ(settings.records().getCoverPathOverrides(),
        (QHash<QString, QString>{{QStringLiteral("/m/s1.mp3"), QStringLiteral("/covers/1.jpg")}}));

    const QString before = *homeStore().find(homeSettings().key(PrefKeys::songOverrides));
    homeStore().set(
        homeSettings().key(PrefKeys::songOverrides), before + QStringLiteral(" ")); // a rewrite would drop the blank
    // Clearing an id with no edit leaves the stored text untouched, blank included.
    settings.records().clearSongOverride(QStringLiteral("s2-unknown"));
    EXPECT_EQ(homeStore().find(homeSettings().key(PrefKeys::songOverrides)), before + QStringLiteral(" "));
    settings.records().clearSongOverride(QStringLiteral("s1"));
    // Clearing s1 also removes its cover from the path map.
    EXPECT_TRUE(settings.records().getSongOverrides().isEmpty());
    EXPECT_TRUE(settings.records().getCoverPathOverrides().isEmpty());
}

TEST_F(LibraryTest, FindingSongsByIdGivesTheStoredRecordsWithOverrides)
{
    settings.records().saveLocalSongs({song(QStringLiteral("a"), QStringLiteral("/m/a.mp3")),
        song(QStringLiteral("b"), QStringLiteral("/m/b.mp3")), song(QStringLiteral("c"), QStringLiteral("/m/c.mp3")),
        song(QStringLiteral("b"), QStringLiteral("/m/b-again.mp3"))});
    // c is edited; lookups must return the edited title.
    settings.records().setSongOverride(QStringLiteral("c"), QStringLiteral("Mine"), QStringLiteral("Me"), QString());

    struct Case {
        const char* name;
        QStringList ids;
        QHash<QString, QString> expected; // id to "title|path"
    };
    // The result holds at most one record per id. A repeated id in the request gives one entry, an
    // unknown id gives none, and an id stored twice gives the later record.
    const Case cases[] = {
        {"none asked", {}, {}},
        {"an unknown id", {QStringLiteral("x")}, {}},
        {"an id stored twice gives the later record", {QStringLiteral("b")},
            {{QStringLiteral("b"), QStringLiteral("T b|/m/b-again.mp3")}}},
        {"an edited song and an id asked twice", {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("c")},
            {{QStringLiteral("c"), QStringLiteral("Mine|/m/c.mp3")},
                {QStringLiteral("a"), QStringLiteral("T a|/m/a.mp3")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, QString> found;
        const QHash<QString, LocalSong> songs = settings.records().findLocalSongs(c.ids);
        for (auto it = songs.cbegin(); it != songs.cend(); ++it)
            found.insert(it.key(), it->title + QLatin1Char('|') + it->path);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(LibraryTest, CleanupDropsMissingAndRepeatedPathsFromEverywhere)
{
    // B names A's file in other letter case (both exist here, as on a case-blind file system).
    const QString a = makeFile(QStringLiteral("Music/A.mp3"));
    const QString b = makeFile(QStringLiteral("music/a.mp3"));
    // W is a web address rather than a file; cleanup keeps it.
    settings.records().saveLocalSongs({song(QStringLiteral("A"), a), song(QStringLiteral("B"), b),
        song(QStringLiteral("C"), homeFile(QStringLiteral("gone.mp3"))),
        song(QStringLiteral("W"), QStringLiteral("https://server/x.mp3"))});
    settings.collections().replaceFavorites({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")});
    const Playlist p = settings.collections().createPlaylist(QStringLiteral("p"));
    settings.collections().replacePlaylists({p.copyWith(
        {.songIds = QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}})});

    // Two records go: C, whose file is missing, and B, which repeats A's path in other letter
    // case.
    EXPECT_EQ(settings.records().cleanupLibrary(), 2);
    EXPECT_EQ(idsOf(settings.records().getRawLocalSongs()), (QStringList{QStringLiteral("A"), QStringLiteral("W")}));
    // Ids of removed records leave the liked list and every playlist place, repeats included; A
    // keeps its places.
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(settings.collections().getPlaylists()[0].songIds, QStringList{QStringLiteral("A")});

    // Nothing to do: nothing is written (a rewrite would drop the blank).
    const QString key = homeSettings().key(PrefKeys::localSongs).name;
    homeStore().setString(key, *homeStore().getString(key) + QStringLiteral(" "));
    EXPECT_EQ(settings.records().cleanupLibrary(), 0);
    EXPECT_TRUE(homeStore().getString(key)->endsWith(QLatin1Char(' ')));
}

TEST_F(LibraryTest, CleanupKeepsTheIdOfAKeptRecordInCollections)
{
    // Both records carry the id A, on paths that differ only in letter case; gone points at a file
    // never made.
    settings.records().saveLocalSongs({song(QStringLiteral("A"), makeFile(QStringLiteral("A.mp3"))),
        song(QStringLiteral("A"), makeFile(QStringLiteral("a.mp3"))),
        song(QStringLiteral("gone"), homeFile(QStringLiteral("gone.mp3")))});
    settings.collections().replaceFavorites({QStringLiteral("A"), QStringLiteral("gone")});
    // Two records are removed, yet A stays liked because one record with that id is kept.
    EXPECT_EQ(settings.records().cleanupLibrary(), 2);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("A")});
}

TEST_F(LibraryTest, MigrateStoredPathsRewritesOnlyPathsBelowTheRoot)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // The root matches regardless of case and only on whole path segments. "/OLD/Music/sub" is
    // moved, keeping the case of the part below the root, and the root itself maps to the new
    // root. "/old/musicals" shares the text prefix but not the segment, so it stays.
    const Case cases[] = {
        {"/old/music/a.mp3", "/new/songs/a.mp3"},
        {"/OLD/Music/sub/b.mp3", "/new/songs/sub/b.mp3"},
        {"/old/music", "/new/songs"},
        {"/old/musicals/c.mp3", "/old/musicals/c.mp3"},
        {"/elsewhere/d.mp3", "/elsewhere/d.mp3"},
    };
    // The root is tried with and without a trailing slash; the records are saved again each round,
    // so both rounds start from the same paths.
    for (const char* root : {"/old/music", "/old/music/"}) {
        SCOPED_TRACE(root);
        QList<LocalSong> songs;
        for (const Case& c : cases)
            songs.append(song(QString::fromUtf8(c.path), QString::fromUtf8(c.path)));
        settings.records().saveLocalSongs(songs);
        settings.records().migrateStoredPaths(QString::fromUtf8(root), QStringLiteral("/new/songs"));
        const QList<LocalSong> after = settings.records().getRawLocalSongs();
        for (qsizetype i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].path, QString::fromUtf8(cases[i].expected)) << cases[i].path;
    }

    const QString key = homeSettings().key(PrefKeys::localSongs).name;
    homeStore().setString(key, *homeStore().getString(key) + QStringLiteral(" "));
    // No stored path lies under "/nowhere", so nothing is rewritten and the appended blank stays.
    settings.records().migrateStoredPaths(QStringLiteral("/nowhere"), QStringLiteral("/x"));
    EXPECT_TRUE(homeStore().getString(key)->endsWith(QLatin1Char(' ')));
}

TEST_F(LibraryTest, AddAndRemoveLocalSongs)
{
    settings.records().addLocalSong(song(QStringLiteral("s1"), QStringLiteral("/a.mp3")));
    // A second add with an existing id is ignored, whatever its path.
    settings.records().addLocalSong(song(QStringLiteral("s1"), QStringLiteral("/other.mp3")));
    settings.records().addLocalSong(
        song(QStringLiteral("s2"), QStringLiteral("/a.mp3"))); // same path, new id: the next clean-up decides
    settings.records().addLocalSong(song(QStringLiteral("s1"), QStringLiteral("/third.mp3")));
    EXPECT_EQ(idsOf(settings.records().getRawLocalSongs()), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    settings.records().removeLocalSong(QStringLiteral("s1"));
    EXPECT_EQ(idsOf(settings.records().getRawLocalSongs()), QStringList{QStringLiteral("s2")});
}

TEST_F(LibraryTest, BrokenStoredListsReadAsEmpty)
{
    // Text that is not JSON, an object instead of an array, and a record with number-typed members
    // all read as empty lists, for songs and for playlists.
    for (const char* stored : {"{broken", "{\"a\":1}", "[{\"id\":\"x\",\"title\":5,\"name\":5}]"}) {
        SCOPED_TRACE(stored);
        homeStore().set(homeSettings().key(PrefKeys::localSongs), QString::fromUtf8(stored));
        homeStore().set(homeSettings().key(PrefKeys::playlists), QString::fromUtf8(stored));
        EXPECT_TRUE(settings.records().getLocalSongs().isEmpty());
        EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
    }
    // The element 7 is not an object and is skipped; an object with only id and path is still
    // read.
    homeStore().set(homeSettings().key(PrefKeys::localSongs), QStringLiteral(R"([7,{"id":"x","path":"/x"}])"));
    EXPECT_EQ(idsOf(settings.records().getLocalSongs()), QStringList{QStringLiteral("x")});
}

TEST_F(LibraryTest, CoverOverridesReadTheSongListOnlyWhenAnEditHasACover)
{
    QList<LocalSong> songs;
    for (int i = 0; i < 4000; ++i)
        songs.append(song(QStringLiteral("s%1").arg(i), QStringLiteral("/m/Artist/Album/s%1.mp3").arg(i)));
    settings.records().saveLocalSongs(songs);
    settings.records().setSongOverride(QStringLiteral("s1"), QStringLiteral("Edited"), QStringLiteral("A"), QString());

    // A second start: the store knows the list only as its stored text.
    PreferencesStore reopened(homeStore().filePath());
    LibraryChanges changes;
    SettingsService fresh(reopened, changes);
    // The single edit has no cover, so there is no path to look up and the song list is left
    // unparsed.
    EXPECT_TRUE(fresh.records().getCoverPathOverrides().isEmpty());
    EXPECT_FALSE(SongListReading::ready(fresh)); // nothing was parsed for it

    // An edit with a cover needs the song's path, so the list is read, giving the path-keyed map.
    fresh.records().setSongOverride(QStringLiteral("s2"), QStringLiteral("T"), QStringLiteral("A"), QString(),
        QString(QStringLiteral("/covers/2.jpg")));
    EXPECT_EQ(fresh.records().getCoverPathOverrides(),
        (QHash<QString, QString>{{QStringLiteral("/m/Artist/Album/s2.mp3"), QStringLiteral("/covers/2.jpg")}}));
}

TEST_F(LibraryTest, ALargeStoredListIsReadOnAWorkerIntoTheSameRecords)
{
    // Large enough to be read on a worker; a copy of song 7 deeper down, and song 9 edited.
    QList<LocalSong> songs;
    for (int i = 0; i < 3000; ++i)
        songs.append(song(QStringLiteral("s%1").arg(i), makeFile(QStringLiteral("Music/s%1.mp3").arg(i))));
    // copy7 is a deeper copy of s7.mp3, so 3001 records collapse to 3000.
    songs.append(song(QStringLiteral("copy7"), makeFile(QStringLiteral("Music/deep/s7.mp3"))));
    settings.records().saveLocalSongs(songs);
    settings.records().setSongOverride(QStringLiteral("s9"), QStringLiteral("Edited"), QStringLiteral("A"), QString());
    const QList<LocalSong> expected = settings.records().getLocalSongsUnique();
    ASSERT_EQ(expected.size(), 3000);

    // A second start: the store knows the list only as its stored text.
    PreferencesStore reopened(homeStore().filePath());
    LibraryChanges changes;
    const SettingsService fresh(reopened, changes);
    EXPECT_FALSE(SongListReading::ready(fresh));
    // Two prepare calls made before the first finishes must both complete.
    const Completion first = SongListReading::prepare(fresh);
    const Completion second = SongListReading::prepare(fresh);
    EXPECT_FALSE(first.isDone()); // nothing was parsed on the spot
    // spinUntil runs until both completions report done or the limit of 20000 passes; a timeout
    // fails the test.
    ASSERT_TRUE(tavix::test::spinUntil([&] { return first.isDone() && second.isDone(); }, 20000));
    EXPECT_TRUE(SongListReading::ready(fresh));
    const QList<LocalSong> unique = fresh.records().getLocalSongsUnique();
    // Worker parsing must give the same collapsed list, in the same order, as the first start.
    EXPECT_EQ(idsOf(unique), idsOf(expected));
    EXPECT_EQ(unique[9].title, QStringLiteral("Edited"));
    EXPECT_EQ(fresh.records().getRawLocalSongs().size(), 3001);

    // A song stored while a worker reads is kept: the older list read does not replace it.
    PreferencesStore again(homeStore().filePath());
    const SettingsService racing(again, changes);
    // Parsing starts on the worker, and the add below happens before it finishes.
    const Completion reading = SongListReading::prepare(racing);
    racing.records().addLocalSong(song(QStringLiteral("late"), makeFile(QStringLiteral("Music/late.mp3"))));
    ASSERT_TRUE(tavix::test::spinUntil([&] { return reading.isDone(); }, 20000));
    EXPECT_EQ(racing.records().getLocalSongsUnique().last().id, QStringLiteral("late"));
    // Raw count is the 3001 stored records plus "late".
    EXPECT_EQ(racing.records().getRawLocalSongs().size(), 3002);
}

// A second start: the stored list arrives after the open, the page that asked for it hears of it
// in a turn of its own, and a song added before it arrived keeps every stored one.
TEST_F(LibraryTest, ASecondStartsListArrivesAfterTheOpenAndASongAddedMeanwhileKeepsTheRest)
{
    QList<LocalSong> songs;
    for (int i = 0; i < 3000; ++i)
        songs.append(song(QStringLiteral("s%1").arg(i), makeFile(QStringLiteral("Music/s%1.mp3").arg(i))));
    settings.records().saveLocalSongs(songs);

    PreferencesStore reopened(homeStore().filePath());
    LibraryChanges changes;
    const SettingsService fresh(reopened, changes);
    // Right after opening, the store reports the song-list key as still being read.
    EXPECT_TRUE(reopened.reading(fresh.key(PrefKeys::localSongs).name));
    EXPECT_FALSE(SongListReading::ready(fresh));
    QObject page;
    int heard = 0;
    // readyOr returns false while the list is unread and does not call back at once; the callback
    // follows once the list is read, as heard counts.
    EXPECT_FALSE(SongListReading::readyOr(fresh, &page, [&] { ++heard; }));
    EXPECT_EQ(heard, 0);
    fresh.records().addLocalSong(song(QStringLiteral("late"), makeFile(QStringLiteral("Music/late.mp3"))));
    // Exactly one call back; the add made while reading did not trigger a second.
    ASSERT_TRUE(tavix::test::spinUntil([&] { return heard == 1; }, 20000));
    const QList<LocalSong> unique = fresh.records().getLocalSongsUnique();
    ASSERT_EQ(unique.size(), 3001);
    // The add did not replace the stored list: s0 still leads and "late" comes last, 3001 in all.
    EXPECT_EQ(unique.first().id, QStringLiteral("s0"));
    EXPECT_EQ(unique.last().id, QStringLiteral("late"));

    PreferencesStore third(homeStore().filePath());
    // A third start reads the 3001 records from the stored text.
    EXPECT_EQ(SettingsService(third, changes).records().getRawLocalSongs().size(), 3001);
}
