#include <gtest/gtest.h>

#include "services/library/PlaylistIo.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

TEST(BuildM3u, WritesExactlyTheHeaderLabelsAndPaths)
{
    const QList<LocalSong> songs = {{"1", "Solo", "", "", "C:\\Music\\solo.mp3"},
        {"2", "Şarkı", "Sanatçı", "", "/music/ş.flac"}, {"3", "Two\r\nLines", "A\nB", "", "/m/x.mp3"}};
    EXPECT_EQ(PlaylistIo::buildM3u(songs),
        QString("#EXTM3U\n#EXTINF:-1,Solo\nC:\\Music\\solo.mp3\n#EXTINF:-1,Sanatçı - Şarkı\n/music/ş.flac\n"
                "#EXTINF:-1,A B - Two  Lines\n/m/x.mp3\n")
            .toUtf8());
    EXPECT_EQ(PlaylistIo::buildM3u({}), "#EXTM3U\n");
}

namespace {

class M3uImportTest : public MusicFolderTest {
protected:
    M3uImportResult import(const QString& fileName, const QByteArray& bytes)
    {
        return PlaylistIo::import(settings, put(homeFile(fileName), bytes));
    }
    QStringList playlistSongs(const QString& name) const
    {
        for (const Playlist& p : settings.getPlaylists()) {
            if (p.name == name)
                return p.songIds;
        }
        return {"<no playlist>"};
    }
    void library()
    {
        settings.saveLocalSongs({
            {"a", "Alpha", "Artist", "", "C:\\Music\\Sub\\Alpha Song.mp3"},
            {"e", "Été", "", "", "C:\\Music\\Été.mp3"},
            {"r1", "Rel", "", "", "/one/rel.mp3"},
            {"r2", "Rel", "", "", "/two/rel.mp3"},
            {"l", "Label Title", "Label Artist", "", "/music/labelled.mp3"},
        });
    }
};

} // namespace

TEST_F(M3uImportTest, RoundTripOfAnExport)
{
    library();
    const M3uImportResult r = import("Road Trip.m3u8", PlaylistIo::buildM3u(settings.getLocalSongs()));
    EXPECT_EQ(r.name, "Road Trip");
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.found, 5);
    EXPECT_EQ(playlistSongs("Road Trip"), QStringList({"a", "e", "r1", "r2", "l"}));
}

TEST_F(M3uImportTest, EntriesMatchByPathFileNameOrLabel)
{
    library();
    const QByteArray text = "\xEF\xBB\xBF#EXTM3U\r\n"
                            "file:///C:/music/sub/ALPHA%20Song.mp3\r\n" // file address, other case and separators
                            "rel.mp3\n"                                 // file name: the first in library order
                            "#EXTINF:123,Label Artist - Label Title\n"
                            "#EXTVLCOPT:network-caching=1000\n" // comments keep the pending label
                            "nowhere/unknown.mp3\n"
                            "elsewhere/also-unknown.mp3\n"           // no label since the last entry
                            "#extinf:1,Label Artist - Label Title\n" // the directive's case must match
                            "third-unknown.mp3\r"
                            "  \n"
                            "C:\\MUSIC\\SUB\\alpha song.mp3\n"; // the same song again
    const M3uImportResult r = import("mix.m3u", text);
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(playlistSongs("mix"), QStringList({"a", "r1", "l"}));
}

TEST_F(M3uImportTest, ALatin1FileStillMatchesAccentedPaths)
{
    library();
    const M3uImportResult r = import("latin.m3u", "#EXTM3U\nC:\\Music\\\xC9t\xE9.mp3\n");
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(playlistSongs("latin"), QStringList({"e"}));
}

TEST_F(M3uImportTest, NothingMatchedStillCreatesThePlaylist)
{
    const M3uImportResult r = import(".m3u", "#EXTM3U\nx.mp3\n");
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.total, 1);
    EXPECT_EQ(r.name, ".m3u"); // a name whose only dot is first keeps it
    EXPECT_TRUE(playlistSongs(".m3u").isEmpty());
    const M3uImportResult blank = import(" .m3u", "");
    EXPECT_EQ(blank.name, "Çalma listesi");
}

TEST_F(M3uImportTest, BrokenFileAddressesAndUnreadableFilesCreateNothing)
{
    library();
    for (const QByteArray& entry : {QByteArray("file:///C:/M\xC3\xA9/a.mp3"), QByteArray("file:///C:/a%2.mp3"),
             QByteArray("file:///C:/a%ZZ.mp3"), QByteArray("file:///C:/a%C3%28.mp3")}) {
        EXPECT_THROW(import("bad.m3u", "#EXTM3U\nrel.mp3\n" + entry + "\n"), M3uError) << entry.toStdString();
    }
    EXPECT_THROW(PlaylistIo::import(settings, homeFile("missing.m3u")), M3uError);
    EXPECT_TRUE(settings.getPlaylists().isEmpty());
    EXPECT_EQ(PlaylistIo::decodeFileAddress("file:///home/u/My%20Song+1.mp3"), "/home/u/My Song+1.mp3");
    EXPECT_EQ(PlaylistIo::decodeFileAddress("file:///D:/x%C3%A9.mp3"), "D:/xé.mp3");
}
