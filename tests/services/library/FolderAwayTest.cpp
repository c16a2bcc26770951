// A music folder that is empty or away for a while is no deletion of its songs.
#include <functional>
#include <gtest/gtest.h>

#include "services/library/DownloadService.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

namespace {

class FolderAwayTest : public MusicFolderTest {
protected:
    QList<LocalSong> scan()
    {
        DownloadService::Limits limits;
        limits.syncWindowUs = 0; // every scan walks
        DownloadService service(chain, homeSettings(), limits);
        return await(service.scanFolder());
    }
    QStringList ids() const
    {
        QStringList list;
        for (const LocalSong& s : settings.records().getRawLocalSongs())
            list.append(s.id);
        return list;
    }
    // Three scanned songs; the first liked, the second listed, the third edited by the user.
    void makeLibrary()
    {
        for (const char* name : {"one.mp3", "two.mp3", "three.mp3"})
            put(inMusic(QString::fromLatin1(name)), QByteArray("audio of ") + name);
        ASSERT_EQ(scan().size(), 3);
        const QStringList stored = ids();
        settings.collections().setFavorite(stored[0], true);
        trip = settings.collections().createPlaylist(QStringLiteral("Trip"));
        settings.collections().addToPlaylist(trip.id, stored[1]);
        settings.records().setSongOverride(stored[2], QStringLiteral("Mine"), QStringLiteral("Me"), QString());
    }
    void expectLibraryWhole(const QStringList& stored) const
    {
        EXPECT_EQ(ids(), stored);
        EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{stored[0]});
        EXPECT_EQ(settings.collections().getPlaylists().first().songIds, QStringList{stored[1]});
        const QList<LocalSong> songs = settings.records().getLocalSongs();
        EXPECT_TRUE(songs.size() == 3 && songs[2].title == QStringLiteral("Mine"));
    }

    Playlist trip;
};

} // namespace

TEST_F(FolderAwayTest, AFolderEmptyOrAwayKeepsEveryRecordAndTheSongsComeBackUnderTheirIds)
{
    struct Case {
        const char* name;
        // Takes the folder away, and brings it back.
        std::function<void()> away;
        std::function<void()> back;
    };
    const QString saved = homeFile(QStringLiteral("Saved"));
    const auto moveOut = [&] { ASSERT_TRUE(QDir().rename(music, saved)); };
    const auto moveBack = [&] {
        QDir(music).removeRecursively();
        ASSERT_TRUE(QDir().rename(saved, music));
    };
    const Case cases[] = {
        // A disk unmounted under its mount point: the folder is there and lists nothing.
        {"emptied",
            [&] {
                moveOut();
                ASSERT_TRUE(QDir().mkpath(music));
            },
            moveBack},
        // The folder itself is gone (the scan makes it again, empty).
        {"vanished", moveOut, moveBack},
        // A drive that is unplugged: the folder cannot even be made while it is away.
        {"on an unplugged drive",
            [&] {
                moveOut();
                put(music); // a plain file where the drive's folder was
            },
            [&] {
                QFile::remove(music);
                ASSERT_TRUE(QDir().rename(saved, music));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.records().saveLocalSongs({});
        settings.collections().replaceFavorites({});
        settings.collections().replacePlaylists({});
        makeLibrary();
        const QStringList stored = ids();

        c.away();
        EXPECT_TRUE(scan().isEmpty());
        expectLibraryWhole(stored);
        EXPECT_TRUE(scan().isEmpty());
        expectLibraryWhole(stored);

        c.back();
        EXPECT_TRUE(scan().isEmpty()); // no song is new
        expectLibraryWhole(stored);
        QDir(music).removeRecursively();
        QDir().mkpath(music);
    }
}

TEST_F(FolderAwayTest, AFileTheUserDeletedIsStillCleanedUp)
{
    makeLibrary();
    const QList<LocalSong> songs = settings.records().getRawLocalSongs();
    ASSERT_TRUE(QFile::remove(songs[0].path));
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_EQ(ids(), (QStringList{songs[1].id, songs[2].id}));
    EXPECT_TRUE(settings.collections().getFavoriteIds().isEmpty());

    // Every file deleted while a new one came: the new one shows the folder is there.
    ASSERT_TRUE(QFile::remove(songs[1].path));
    ASSERT_TRUE(QFile::remove(songs[2].path));
    put(inMusic(QStringLiteral("four.mp3")));
    const QList<LocalSong> added = scan();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(ids(), QStringList{added.first().id});
    EXPECT_TRUE(settings.collections().getPlaylists().first().songIds.isEmpty());
}

TEST_F(FolderAwayTest, RecordsOfAnotherFolderStayWhileThatFolderIsAway)
{
    // Songs of an earlier music folder on a drive that is away, beside the present music folder.
    makeLibrary();
    QList<LocalSong> songs = settings.records().getRawLocalSongs();
    const LocalSong old{QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("Cihaz"), QString(),
        homeFile(QStringLiteral("Drive/Music/old.mp3"))};
    songs.append(old);
    settings.records().saveLocalSongs(songs);
    settings.collections().setFavorite(old.id, true);
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_TRUE(ids().contains(old.id));
    EXPECT_EQ(settings.collections().getFavoriteIds().first(), old.id);

    // Once that drive is back, a file deleted from it goes.
    const LocalSong kept{QStringLiteral("kept"), QStringLiteral("Kept"), QStringLiteral("Cihaz"), QString(),
        put(homeFile(QStringLiteral("Drive/Music/kept.mp3")))};
    songs.append(kept);
    settings.records().saveLocalSongs(songs);
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_FALSE(ids().contains(old.id));
    EXPECT_TRUE(ids().contains(kept.id));
}
