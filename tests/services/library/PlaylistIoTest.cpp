/*
 * Checks the M3U text written from library records and the import that reads such a file back into
 * a named playlist. The import cases run on MusicFolderTest's settings: a file is written into the
 * temporary home, PlaylistIo::import reads it, and the stored playlists are then looked up by
 * name. Entries are matched to seeded records by full path, by file name or by a pending #EXTINF
 * label. A broken file is expected to raise M3uError and store nothing.
 */
#include <gtest/gtest.h>

#include "services/library/PlaylistIo.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

TEST(BuildM3u, WritesExactlyTheHeaderLabelsAndPaths)
{
    // The first song has no artist, the second has non-ASCII text in its title, artist and path,
    // and the third has line breaks in both title and artist.
    const QList<LocalSong> songs = {{QStringLiteral("1"), QStringLiteral("Solo"), QStringLiteral(""),
                                        QStringLiteral(""), QStringLiteral("C:\\Music\\solo.mp3")},
        {QStringLiteral("2"), QStringLiteral("Şarkı"), QStringLiteral("Sanatçı"), QStringLiteral(""),
            QStringLiteral("/music/ş.flac")},
        {QStringLiteral("3"), QStringLiteral("Two\r\nLines"), QStringLiteral("A\nB"), QStringLiteral(""),
            QStringLiteral("/m/x.mp3")}};
    // Each song gives an #EXTINF line with length -1 and a label, then its path; the label is
    // "artist - title", or the title alone when the artist is empty. Each CR and each LF becomes
    // one space, so the CR LF pair in the third title leaves two spaces. The result is compared as
    // UTF-8 bytes.
    EXPECT_EQ(PlaylistIo::buildM3u(songs),
        QString(
            QStringLiteral("#EXTM3U\n#EXTINF:-1,Solo\nC:\\Music\\solo.mp3\n#EXTINF:-1,Sanatçı - Şarkı\n/music/ş.flac\n"
                           "#EXTINF:-1,A B - Two  Lines\n/m/x.mp3\n"))
            .toUtf8());
    // An empty list still gives the header line.
    EXPECT_EQ(PlaylistIo::buildM3u({}), "#EXTM3U\n");
}

namespace {

class M3uImportTest : public MusicFolderTest {
protected:
    M3uImportResult import(const QString& fileName, const QByteArray& bytes)
    {
        return PlaylistIo::import(settings, put(homeFile(fileName), bytes));
    }
    // Song ids of the playlist with this exact name, taking the first one found.
    QStringList playlistSongs(const QString& name) const
    {
        for (const Playlist& p : settings.collections().getPlaylists()) {
            if (p.name == name)
                return p.songIds;
        }
        // A missing playlist yields this marker instead of an empty list, so a check expecting no
        // songs cannot pass when the playlist was never created.
        return {QStringLiteral("<no playlist>")};
    }
    // Seeds five records in a fixed order: r1 and r2 share the file name rel.mp3 in different
    // folders, e has accented letters in its path, and l is meant to be reached only through its
    // label.
    void library()
    {
        settings.records().saveLocalSongs({
            {QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("Artist"), QStringLiteral(""),
                QStringLiteral("C:\\Music\\Sub\\Alpha Song.mp3")},
            {QStringLiteral("e"), QStringLiteral("Été"), QStringLiteral(""), QStringLiteral(""),
                QStringLiteral("C:\\Music\\Été.mp3")},
            {QStringLiteral("r1"), QStringLiteral("Rel"), QStringLiteral(""), QStringLiteral(""),
                QStringLiteral("/one/rel.mp3")},
            {QStringLiteral("r2"), QStringLiteral("Rel"), QStringLiteral(""), QStringLiteral(""),
                QStringLiteral("/two/rel.mp3")},
            {QStringLiteral("l"), QStringLiteral("Label Title"), QStringLiteral("Label Artist"), QStringLiteral(""),
                QStringLiteral("/music/labelled.mp3")},
        });
    }
};

} // namespace

TEST_F(M3uImportTest, RoundTripOfAnExport)
{
    library();
    // The playlist takes the file name without its extension, and all five exported entries match
    // in their written order; r1 and r2 stay apart because their full paths differ.
    const M3uImportResult r =
        import(QStringLiteral("Road Trip.m3u8"), PlaylistIo::buildM3u(settings.records().getLocalSongs()));
    EXPECT_EQ(r.name, QStringLiteral("Road Trip"));
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.found, 5);
    EXPECT_EQ(playlistSongs(QStringLiteral("Road Trip")),
        QStringList({QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("r1"), QStringLiteral("r2"),
            QStringLiteral("l")}));
}

TEST_F(M3uImportTest, EntriesMatchByPathFileNameOrLabel)
{
    library();
    // Six entries count toward the total, and the whitespace-only line adds none. The file address
    // in other case gives a, rel.mp3 gives r1, nowhere/unknown.mp3 is found through the label read
    // two lines above it, and the last path gives a again, which is neither added twice nor
    // counted again, so found is 3.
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
    const M3uImportResult r = import(QStringLiteral("mix.m3u"), text);
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(playlistSongs(QStringLiteral("mix")),
        QStringList({QStringLiteral("a"), QStringLiteral("r1"), QStringLiteral("l")}));
}

TEST_F(M3uImportTest, ALatin1FileStillMatchesAccentedPaths)
{
    library();
    // These entry bytes are not valid UTF-8; the test expects them read as Latin-1, so the
    // accented path of record e still matches.
    const M3uImportResult r = import(QStringLiteral("latin.m3u"), "#EXTM3U\nC:\\Music\\\xC9t\xE9.mp3\n");
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(playlistSongs(QStringLiteral("latin")), QStringList({QStringLiteral("e")}));
}

TEST_F(M3uImportTest, NothingMatchedStillCreatesThePlaylist)
{
    const M3uImportResult r = import(QStringLiteral(".m3u"), "#EXTM3U\nx.mp3\n");
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.total, 1);
    EXPECT_EQ(r.name, QStringLiteral(".m3u")); // a name whose only dot is first keeps it
    EXPECT_TRUE(playlistSongs(QStringLiteral(".m3u")).isEmpty());
    // A blank stem makes the playlist fall back to the fixed default name.
    const M3uImportResult blank = import(QStringLiteral(" .m3u"), "");
    EXPECT_EQ(blank.name, QStringLiteral("Çalma listesi"));
}

TEST_F(M3uImportTest, BrokenFileAddressesAndUnreadableFilesCreateNothing)
{
    library();
    // Each file starts with an entry that matches, so every throw shows that one bad address fails
    // the whole import rather than being skipped.
    for (const QByteArray& entry : {QByteArray("file:///C:/M\xC3\xA9/a.mp3"), QByteArray("file:///C:/a%2.mp3"),
             QByteArray("file:///C:/a%ZZ.mp3"), QByteArray("file:///C:/a%C3%28.mp3")}) {
        EXPECT_THROW(import(QStringLiteral("bad.m3u"), "#EXTM3U\nrel.mp3\n" + entry + "\n"), M3uError)
            << entry.toStdString();
    }
    EXPECT_THROW(PlaylistIo::import(settings, homeFile("missing.m3u")), M3uError);
    // After all the throws, including the one for the unreadable file, not a single playlist has
    // been stored.
    EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
    // A percent escape is decoded while "+" stays as written.
    EXPECT_EQ(PlaylistIo::decodeFileAddress(QStringLiteral("file:///home/u/My%20Song+1.mp3")),
        QStringLiteral("/home/u/My Song+1.mp3"));
    // A drive-letter path loses the slash before its letter, while a Unix path keeps its leading
    // slash.
    EXPECT_EQ(PlaylistIo::decodeFileAddress(QStringLiteral("file:///D:/x%C3%A9.mp3")), QStringLiteral("D:/xé.mp3"));
}
