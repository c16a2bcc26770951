#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/MusicFolderFixture.h"
#include "fakes/FakeMusicServer.h"
#include "services/common/AppPaths.h"
#include "services/net/ByteStream.h"
#include "services/net/NetworkError.h"
#include "services/common/PartFile.h"
#include "services/net/ReplyByteStream.h"
#include "support/Await.h"

using namespace tavix::test;

namespace {

// Chunks handed out one by one.
class ListStream : public ByteStream {
public:
    explicit ListStream(QList<QByteArray> chunks) : m_chunks(std::move(chunks)) {}
    QCoro::Task<std::optional<QByteArray>> next(int) override
    {
        if (m_chunks.isEmpty())
            co_return std::nullopt;
        co_return m_chunks.takeFirst();
    }

private:
    QList<QByteArray> m_chunks;
};

class SongFilesTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        QDir().mkpath(music);
    }
    QStringList musicEntries() const
    {
        return QDir(music).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList ids() const
    {
        QStringList list;
        for (const LocalSong& s : settings.getRawLocalSongs())
            list.append(s.id);
        return list;
    }
    Song serverSong(const QJsonObject& json) const { return Song::fromJson(json, server.baseUrl()); }
    // The download's failure text, or "" when it succeeded.
    QString downloadFailure(const Song& song)
    {
        try {
            await(service.download(song));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    static DownloadService::Limits shortLimits()
    {
        DownloadService::Limits limits;
        limits.headMs = 600;
        limits.idleMs = 600;
        limits.streamIdleMs = 600;
        limits.coverMs = 600;
        return limits;
    }

    FakeMusicServer server;
    DownloadService service{chain, homeSettings(), shortLimits()};
};

} // namespace

TEST_F(SongFilesTest, ImportCopiesAudioUnderNewNamesAndCountsWhatItSkips)
{
    const QString flac = put(homeFile("Picked/Song.FLAC"), "flac-bytes");
    const QString mp3 = put(homeFile("Picked/b.mp3"), "mp3");
    const QString empty = put(homeFile("Picked/empty.mp3"), "");
    const QString text = put(homeFile("Picked/notes.txt"), "text");
    const QList<QUrl> picked = {QUrl::fromLocalFile(flac), QUrl::fromLocalFile(text), QUrl("http://127.0.0.1:9/x.mp3"),
        QUrl::fromLocalFile(empty), QUrl::fromLocalFile(homeFile("Picked/missing.ogg")), QUrl::fromLocalFile(mp3)};
    QStringList offered;
    service.setFilePicker([&](const QStringList& extensions) -> QCoro::Task<std::optional<QList<QUrl>>> {
        offered = extensions;
        co_return picked;
    });

    const QList<LocalSong> added = await(service.importFromPicker());
    EXPECT_EQ(offered, QStringList({"mp3", "m4a", "aac", "wav", "flac", "ogg", "opus"}));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(service.skippedCount(), 4);
    EXPECT_FALSE(service.lastPickCancelled());
    EXPECT_TRUE(QRegularExpression("^local_\\d+_0$").match(added[0].id).hasMatch()) << added[0].id.toStdString();
    EXPECT_TRUE(added[1].id.endsWith("_1"));
    EXPECT_EQ(added[0].title, "Song");
    EXPECT_EQ(added[0].artist, "Cihaz");
    EXPECT_EQ(added[0].path, inMusic(added[0].id + ".FLAC"));
    EXPECT_EQ(contents(added[0].path), "flac-bytes");
    // Nothing else is left in the folder: no empty copy, no part file.
    EXPECT_EQ(musicEntries(), QStringList({added[0].id + ".FLAC", added[1].id + ".mp3"}));
    EXPECT_EQ(ids(), QStringList({added[0].id, added[1].id}));

    // The next sync keeps the imported records.
    await(service.scanFolder());
    EXPECT_EQ(ids(), QStringList({added[0].id, added[1].id}));
}

TEST_F(SongFilesTest, ACancelledPickIsReportedApartFromSkippedFiles)
{
    const QString text = put(homeFile("notes.txt"));
    std::optional<QList<QUrl>> answer = QList<QUrl>{QUrl::fromLocalFile(text)};
    service.setFilePicker([&](const QStringList&) -> QCoro::Task<std::optional<QList<QUrl>>> { co_return answer; });
    EXPECT_TRUE(await(service.importFromPicker()).isEmpty());
    EXPECT_EQ(service.skippedCount(), 1);
    EXPECT_FALSE(service.lastPickCancelled());

    for (std::optional<QList<QUrl>> cancel :
        {std::optional<QList<QUrl>>(), std::optional<QList<QUrl>>(QList<QUrl>())}) {
        answer = cancel;
        EXPECT_TRUE(await(service.importFromPicker()).isEmpty());
        EXPECT_TRUE(service.lastPickCancelled());
        EXPECT_EQ(service.skippedCount(), 0);
    }
}

TEST_F(SongFilesTest, ServerDownloadWritesThroughAPartFileAndRecordsTheSong)
{
    const Song song = serverSong(server.addSong("7", "Seven", "Artist", QByteArray(300000, 'x')));
    const QString file = await(service.download(song));
    EXPECT_EQ(file, inMusic("7.mp3"));
    EXPECT_EQ(contents(file).size(), 300000);
    EXPECT_EQ(musicEntries(), QStringList({"7.mp3"}));
    EXPECT_EQ(settings.getDownloadedSongIds(), QStringList({"7"}));
    const QList<LocalSong> songs = settings.getRawLocalSongs();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs[0].id, "server_7");
    EXPECT_EQ(songs[0].title, "Seven");
    EXPECT_EQ(songs[0].album, "Album 7");
    EXPECT_EQ(songs[0].path, file);

    // A second download replaces the file and records nothing twice.
    EXPECT_EQ(await(service.download(song)), file);
    EXPECT_EQ(ids(), QStringList({"server_7"}));

    // The extension comes from the address; an outside id cannot leave the folder.
    server.serveFile("/files/track.flac", "flac");
    Song odd = song;
    odd.id = "../../x y";
    odd.downloadUrl = server.baseUrl() + "/files/track.flac?as=.ogg";
    EXPECT_EQ(await(service.download(odd)), inMusic("______x_y.flac"));
}

TEST_F(SongFilesTest, FailedDownloadsLeaveNothingBehind)
{
    const Song song = serverSong(server.addSong("9", "Nine", "A", QByteArray(5000, 'y')));
    const QString path = "/api/songs/9/file";
    struct Case {
        std::function<void()> script;
        QString failure;
    };
    const Case cases[] = {
        {[&] { server.peer().on("GET", path).reply(404, "missing"); }, "İndirme başarısız: 404"},
        {[&] { server.peer().on("GET", path).reply(200, ""); }, "İndirme başarısız: boş dosya"},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).stallAfter(1000); }, ""},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).dropAfter(1000); }, ""},
        {[&] { server.peer().on("GET", path).reply(200, "short").header("Content-Length", "4000").closeConnection(); },
            ""},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).delayHead(1500); }, ""},
    };
    for (const Case& c : cases) {
        c.script();
        const QString failure = downloadFailure(song);
        EXPECT_FALSE(failure.isEmpty());
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
        }
        EXPECT_TRUE(musicEntries().isEmpty()) << failure.toStdString() << musicEntries().join(",").toStdString();
        EXPECT_TRUE(settings.getRawLocalSongs().isEmpty());
        EXPECT_TRUE(settings.getDownloadedSongIds().isEmpty());
    }
    Song local = song;
    local.downloadUrl = "file://" + put(homeFile("secret.mp3"));
    EXPECT_FALSE(downloadFailure(local).isEmpty());
    EXPECT_TRUE(musicEntries().isEmpty());
}

TEST_F(SongFilesTest, ADownloadWhoseServiceGoesAwayFailsWithoutAPartFile)
{
    const Song song = serverSong(server.addSong("9", "Nine", "A", QByteArray(5000, 'y')));
    server.peer().on("GET", "/api/songs/9/file").serveBytes(QByteArray(5000, 'y')).stallAfter(1000);
    auto* doomed = new DownloadService(chain, homeSettings(), shortLimits());
    auto pending = doomed->download(song);
    QTimer::singleShot(100, [doomed] { delete doomed; });
    EXPECT_THROW(await(std::move(pending)), std::exception);
    EXPECT_TRUE(musicEntries().isEmpty()) << musicEntries().join(",").toStdString();
    EXPECT_TRUE(settings.getRawLocalSongs().isEmpty());
}

TEST_F(SongFilesTest, SavedStreamsGetCleanFreeNamesAndReportProgress)
{
    QList<double> progress;
    const auto record = [&](double f) { progress.append(f); };
    ListStream first({"abcd", "efgh", "ijkl"});
    const LocalSong a = await(service.saveStreamToLibrary(first, 10, "AC/DC - T.N.T.m4a", "AC/DC", record, "T.N.T."));
    EXPECT_EQ(a.path, inMusic("AC_DC - T.N.T.m4a"));
    EXPECT_EQ(contents(a.path), "abcdefghijkl");
    EXPECT_EQ(a.title, "T.N.T.");
    EXPECT_EQ(a.artist, "AC/DC");
    EXPECT_EQ(progress, QList<double>({0.4, 0.8, 1.0, 1.0}));
    EXPECT_TRUE(QRegularExpression("^local_\\d+_[0-9a-z]+$").match(a.id).hasMatch());

    progress.clear();
    ListStream second({"x", "y"});
    const LocalSong b = await(service.saveStreamToLibrary(second, 0, "AC/DC - T.N.T.m4a", "", record, ""));
    EXPECT_EQ(b.path, inMusic("AC_DC - T.N.T (2).m4a"));
    EXPECT_EQ(b.title, "AC_DC - T.N.T");
    EXPECT_EQ(b.artist, "Song Downloader");
    EXPECT_EQ(progress, QList<double>({1.0}));

    ListStream third({"z"});
    const LocalSong c = await(service.saveStreamToLibrary(third, 0, "  ", "", {}, ""));
    EXPECT_EQ(c.path, inMusic("song.m4a"));
    EXPECT_EQ(c.title, "");
    EXPECT_EQ(ids(), QStringList({a.id, b.id, c.id}));
}

TEST_F(SongFilesTest, EmptyOrStalledStreamsFailWithoutAPartFile)
{
    ListStream empty({});
    try {
        await(service.saveStreamToLibrary(empty, 0, "x.m4a", "", {}, ""));
        ADD_FAILURE() << "an empty stream was saved";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "empty");
    }
    server.peer().on("GET", "/stream").serveBytes(QByteArray(4000, 's')).stallAfter(100);
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(server.peer().url("/stream")));
    ReplyByteStream stalled(reply);
    try {
        await(service.saveStreamToLibrary(stalled, 4000, "x.m4a", "", {}, ""));
        ADD_FAILURE() << "a stalled stream was saved";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(e.timedOut());
    }
    EXPECT_TRUE(musicEntries().isEmpty());
    EXPECT_TRUE(settings.getRawLocalSongs().isEmpty());
}

TEST_F(SongFilesTest, FilesOfTheExternalDownloaderAreNamedFromTheirFileNames)
{
    const LocalSong a = service.addFileToLibrary(put(inMusic("Artist - Title - Live.mp3")));
    EXPECT_EQ(a.artist, "Artist");
    EXPECT_EQ(a.title, "Title - Live");
    const LocalSong b = service.addFileToLibrary(put(inMusic(" - Lonely.mp3")));
    EXPECT_EQ(b.artist, "Song Downloader");
    EXPECT_EQ(b.title, " - Lonely");
    // A path already recorded (other case, other separators) gives the stored record.
    QString same = inMusic("ARTIST - TITLE - LIVE.MP3/");
    EXPECT_EQ(service.addFileToLibrary(same).id, a.id);
    EXPECT_EQ(ids(), QStringList({a.id, b.id}));

    Song song;
    song.id = "5";
    service.addServerSongToLibrary(song, a.path.toUpper());
    EXPECT_EQ(ids().size(), 2);
    service.addServerSongToLibrary(song, inMusic("5.mp3"));
    EXPECT_EQ(ids().last(), "server_5");
}

namespace {
// A PNG of noise: well over 1,024 bytes.
QByteArray pictureBytes(int side = 48)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xff, (x * y) & 0xff, (x ^ y) * 5 & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST_F(SongFilesTest, CoversMustBePicturesOfAtMostTenMebibytes)
{
    DownloadService::Limits limits = shortLimits();
    limits.coverMs = 10000;
    service.setLimits(limits);
    const QByteArray picture = pictureBytes();
    ASSERT_GT(picture.size(), 1024);
    QByteArray huge = picture;
    huge.append(QByteArray(DownloadService::maxCoverBytes, '\0'));
    server.peer().on("GET", "/page").reply(200, QByteArray(4096, 'h'), "image/jpeg");
    server.peer().on("GET", "/huge").reply(200, huge, "image/png");
    // Without a length the received bytes count.
    server.peer().on("GET", "/endless").reply(200, huge, "image/png").chunked(1 << 20);
    server.peer().on("GET", "/good").reply(200, picture, "image/png");
    const LocalSong song{"local_2", "T", "A", "", inMusic("t.mp3")};
    for (const char* path : {"/page", "/huge", "/endless"})
        EXPECT_FALSE(await(service.attachCover(song, {server.peer().url(path).toString()}))) << path;
    const std::optional<QString> cover = await(service.attachCover(song,
        {server.peer().url("/page").toString(), server.peer().url("/huge").toString(),
            server.peer().url("/good").toString()}));
    ASSERT_TRUE(cover);
    EXPECT_EQ(contents(*cover), picture);
}

TEST_F(SongFilesTest, CoversNeedAFullSizedAnswerInTime)
{
    const QByteArray image = pictureBytes();
    server.peer().on("GET", "/small").reply(200, QByteArray(900, 's'));
    server.peer().on("GET", "/slow").reply(200, image).delayHead(1500);
    server.peer().on("GET", "/good").reply(200, image, "image/png");
    const LocalSong song{"local_1", "T", "A", "Al", inMusic("t.mp3")};
    const QStringList addresses = {server.peer().url("/missing").toString(), server.peer().url("/small").toString(),
        server.peer().url("/slow").toString(), "file:///etc/hostname", "not an address",
        server.peer().url("/good").toString()};
    const std::optional<QString> cover = await(service.attachCover(song, addresses));
    ASSERT_TRUE(cover);
    EXPECT_EQ(QFileInfo(*cover).path(), QDir(AppPaths::appSupportDir()).filePath("song_covers"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1_\\d+\\.jpg$").arg(DownloadService::coverHash("local_1")))
                    .match(QFileInfo(*cover).fileName())
                    .hasMatch());
    EXPECT_EQ(contents(*cover), image);
    const SongOverride o = settings.getSongOverrides().value("local_1");
    EXPECT_EQ(o.title, "T");
    EXPECT_EQ(o.album, "Al");
    EXPECT_EQ(o.cover, *cover);

    EXPECT_FALSE(await(service.attachCover(song, {server.peer().url("/small").toString()})));
    EXPECT_EQ(DownloadService::coverHash("local_1"), DownloadService::coverHash(QStringLiteral("local_1")));
    EXPECT_LT(DownloadService::coverHash("x"), 0x80000000u);
}

TEST_F(SongFilesTest, DeletingASongDeletesEveryCopyAndItsPlaces)
{
    const QString one = put(inMusic("a/same.mp3"), "12345");
    const QString two = put(inMusic("b/same.mp3"), "54321");
    const QString other = put(inMusic("other.mp3"));
    settings.saveLocalSongs({{"s1", "same", "", "", one}, {"s2", "same", "", "", two}, {"o", "o", "", "", other}});
    settings.setFavorite("s2", true);
    settings.setFavorite("o", true);
    const Playlist list = settings.createPlaylist("P");
    settings.addToPlaylist(list.id, "s1");
    service.deleteLocalSong("s1");
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_FALSE(QFileInfo::exists(two));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(ids(), QStringList({"o"}));
    EXPECT_EQ(settings.getFavoriteIds(), QStringList({"o"}));
    EXPECT_TRUE(settings.getPlaylists().first().songIds.isEmpty());

    settings.addToPlaylist(list.id, "server_77");
    service.deleteLocalSong("server_77"); // not a local song: only its places go
    EXPECT_TRUE(settings.getPlaylists().first().songIds.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(SongFilesTest, AFileThatCannotBeRemovedKeepsItsRecordItsLikeAndItsPlaces)
{
    const QString one = put(inMusic("a/same.mp3"), "12345");
    const QString two = put(inMusic("b/same.mp3"), "54321");
    const QString lone = put(inMusic("lone.mp3"));
    settings.saveLocalSongs({{"s1", "same", "", "", one}, {"s2", "same", "", "", two}, {"l", "lone", "", "", lone}});
    settings.setFavorite("s2", true);
    settings.setFavorite("l", true);
    const Playlist list = settings.createPlaylist("P");
    settings.addToPlaylist(list.id, "s1");
    settings.addToPlaylist(list.id, "l");
    // Only the first copy can go; the others stay whatever the process may do.
    service.setFileRemover([&](const QString& path) { return path == one && QFile::remove(path); });

    EXPECT_FALSE(service.deleteLocalSong("l"));
    EXPECT_FALSE(service.deleteLocalSong("s1"));
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_TRUE(QFileInfo::exists(two));
    EXPECT_EQ(ids(), QStringList({"s2", "l"}));
    EXPECT_EQ(settings.getFavoriteIds(), QStringList({"l", "s2"}));
    EXPECT_EQ(settings.getPlaylists().first().songIds, QStringList({"s1", "l"}));
    // The next scan knows both files: nothing comes back as a new song.
    await(service.scanFolder());
    EXPECT_EQ(ids(), QStringList({"s2", "l"}));

    service.setFileRemover({});
    EXPECT_TRUE(service.deleteLocalSong("l"));
    EXPECT_FALSE(QFileInfo::exists(lone));
    EXPECT_EQ(settings.getFavoriteIds(), QStringList({"s2"}));
}

TEST_F(SongFilesTest, StoredIdsResolveThroughTheirPrefixes)
{
    settings.saveLocalSongs({{"server_7", "7", "", "", "/m/7.mp3"}, {"local_5", "5", "", "", "/m/5.mp3"},
        {"abc", "abc", "", "", "/m/abc.mp3"}});
    QStringList got;
    for (const LocalSong& s : service.resolveSongIds({"7", "5", "server_abc", "abc", "7", "missing", "local_5"}))
        got.append(s.id);
    EXPECT_EQ(got, QStringList({"server_7", "local_5", "abc"}));
}
