/*
 * Exercises DownloadService on a temporary music folder: importing picked files, downloading
 * server songs through part files, saving byte streams, naming files left by an external
 * downloader, fetching covers, deleting songs and resolving stored ids. Each case checks both the
 * returned value and what is left behind: musicEntries reads the folder and ids reads the stored
 * records, so a failure must leave no file, part file or record. Network answers come from
 * FakeMusicServer's scripted peer, and the service's limits are cut to 600 ms so stalls and late
 * heads fail quickly. Lambdas stand in for the file picker and the file remover to script user
 * choices and failed removals.
 */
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
    // Hands out the chunks one per call in the order given, then std::nullopt on every later call;
    // the size argument is ignored.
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
        // Each case starts from an existing, empty music folder.
        QDir().mkpath(music);
    }
    QStringList musicEntries() const
    {
        // Hidden entries are listed too, so a leftover hidden file would still fail the emptiness
        // checks; names come back sorted.
        return QDir(music).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList ids() const
    {
        QStringList list;
        // Ids of the stored records, in stored order.
        for (const LocalSong& s : settings.records().getRawLocalSongs())
            list.append(s.id);
        return list;
    }
    // Relative addresses in the entry are resolved against the fake server's base.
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
        // 600 ms for each wait, below the 1500 ms head delays some cases script, so those
        // downloads fail on time.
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
    const QString flac = put(homeFile(QStringLiteral("Picked/Song.FLAC")), "flac-bytes");
    const QString mp3 = put(homeFile(QStringLiteral("Picked/b.mp3")), "mp3");
    const QString empty = put(homeFile(QStringLiteral("Picked/empty.mp3")), "");
    const QString text = put(homeFile(QStringLiteral("Picked/notes.txt")), "text");
    // Six picks: the FLAC and the MP3 get copied, while the text file, the http address, the empty
    // file and the missing file make up the four skips.
    const QList<QUrl> picked = {QUrl::fromLocalFile(flac), QUrl::fromLocalFile(text),
        QUrl(QStringLiteral("http://127.0.0.1:9/x.mp3")), QUrl::fromLocalFile(empty),
        QUrl::fromLocalFile(homeFile(QStringLiteral("Picked/missing.ogg"))), QUrl::fromLocalFile(mp3)};
    QStringList offered;
    service.setFilePicker([&](const QStringList& extensions) -> QCoro::Task<std::optional<QList<QUrl>>> {
        offered = extensions;
        co_return picked;
    });

    const QList<LocalSong> added = await(service.importFromPicker());
    // The picker is offered these seven audio extensions, in this order.
    EXPECT_EQ(offered,
        QStringList({QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"),
            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus")}));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(service.skippedCount(), 4);
    EXPECT_FALSE(service.lastPickCancelled());
    // Ids are numbered by order among the copied files, not among the picks: the MP3 is the sixth
    // pick yet ends in _1.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^local_\\d+_0$")).match(added[0].id).hasMatch())
        << added[0].id.toStdString();
    EXPECT_TRUE(added[1].id.endsWith(QStringLiteral("_1")));
    // The title is the file name without its extension and the artist is the fixed default; the
    // copy keeps the original's upper-case extension.
    EXPECT_EQ(added[0].title, QStringLiteral("Song"));
    EXPECT_EQ(added[0].artist, QStringLiteral("Cihaz"));
    EXPECT_EQ(added[0].path, inMusic(added[0].id + QStringLiteral(".FLAC")));
    EXPECT_EQ(contents(added[0].path), "flac-bytes");
    // Nothing else is left in the folder: no empty copy, no part file.
    EXPECT_EQ(
        musicEntries(), QStringList({added[0].id + QStringLiteral(".FLAC"), added[1].id + QStringLiteral(".mp3")}));
    EXPECT_EQ(ids(), QStringList({added[0].id, added[1].id}));

    // The next sync keeps the imported records.
    await(service.scanFolder());
    // A folder scan after the import leaves the same two records.
    EXPECT_EQ(ids(), QStringList({added[0].id, added[1].id}));
}

TEST_F(SongFilesTest, ACancelledPickIsReportedApartFromSkippedFiles)
{
    const QString text = put(homeFile(QStringLiteral("notes.txt")));
    std::optional<QList<QUrl>> answer = QList<QUrl>{QUrl::fromLocalFile(text)};
    // The picker answers with whatever answer holds when it is called.
    service.setFilePicker([&](const QStringList&) -> QCoro::Task<std::optional<QList<QUrl>>> { co_return answer; });
    // A pick whose every file is skipped counts as a skip, not as a cancel.
    EXPECT_TRUE(await(service.importFromPicker()).isEmpty());
    EXPECT_EQ(service.skippedCount(), 1);
    EXPECT_FALSE(service.lastPickCancelled());

    // Getting no list at all and getting an empty list both count as a cancel, and each resets the
    // skipped count to 0.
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
    const Song song = serverSong(server.addSong(
        QStringLiteral("7"), QStringLiteral("Seven"), QStringLiteral("Artist"), QByteArray(300000, 'x')));
    // The file is named from the server id and written through a part file that is gone
    // afterwards. The downloaded-ids list keeps the plain id 7, while the library record is stored
    // as server_7, with the album that the fake server supplies.
    const QString file = await(service.download(song));
    EXPECT_EQ(file, inMusic(QStringLiteral("7.mp3")));
    EXPECT_EQ(contents(file).size(), 300000);
    EXPECT_EQ(musicEntries(), QStringList({QStringLiteral("7.mp3")}));
    EXPECT_EQ(settings.collections().getDownloadedSongIds(), QStringList({QStringLiteral("7")}));
    const QList<LocalSong> songs = settings.records().getRawLocalSongs();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs[0].id, QStringLiteral("server_7"));
    EXPECT_EQ(songs[0].title, QStringLiteral("Seven"));
    EXPECT_EQ(songs[0].album, QStringLiteral("Album 7"));
    EXPECT_EQ(songs[0].path, file);

    // A second download replaces the file and records nothing twice.
    EXPECT_EQ(await(service.download(song)), file);
    EXPECT_EQ(ids(), QStringList({QStringLiteral("server_7")}));

    // The extension comes from the address; an outside id cannot leave the folder.
    server.serveFile(QStringLiteral("/files/track.flac"), "flac");
    Song odd = song;
    odd.id = QStringLiteral("../../x y");
    odd.downloadUrl = server.baseUrl() + QStringLiteral("/files/track.flac?as=.ogg");
    // Each dot, slash and space in "../../x y" becomes an underscore, giving "______x_y", and
    // .flac comes from the address path, not from the ".ogg" in its query.
    EXPECT_EQ(await(service.download(odd)), inMusic(QStringLiteral("______x_y.flac")));
}

TEST_F(SongFilesTest, FailedDownloadsLeaveNothingBehind)
{
    const Song song = serverSong(
        server.addSong(QStringLiteral("9"), QStringLiteral("Nine"), QStringLiteral("A"), QByteArray(5000, 'y')));
    const QString path = QStringLiteral("/api/songs/9/file");
    struct Case {
        std::function<void()> script;
        QString failure;
    };
    // A 404 and an empty body fail with their own fixed messages. A stall, a dropped connection, a
    // body shorter than its announced 4000 bytes and a late head only need to fail.
    const Case cases[] = {
        {[&] { server.peer().on("GET", path).reply(404, "missing"); }, QStringLiteral("İndirme başarısız: 404")},
        {[&] { server.peer().on("GET", path).reply(200, ""); }, QStringLiteral("İndirme başarısız: boş dosya")},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).stallAfter(1000); }, QStringLiteral("")},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).dropAfter(1000); }, QStringLiteral("")},
        {[&] { server.peer().on("GET", path).reply(200, "short").header("Content-Length", "4000").closeConnection(); },
            QStringLiteral("")},
        {[&] { server.peer().on("GET", path).serveBytes(QByteArray(5000, 'y')).delayHead(1500); }, QStringLiteral("")},
    };
    for (const Case& c : cases) {
        c.script();
        const QString failure = downloadFailure(song);
        EXPECT_FALSE(failure.isEmpty());
        // An empty expected text accepts any failure message.
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
        }
        // After each failure the folder, the records and the downloaded ids must all still be
        // empty.
        EXPECT_TRUE(musicEntries().isEmpty())
            << failure.toStdString() << musicEntries().join(QStringLiteral(",")).toStdString();
        EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
        EXPECT_TRUE(settings.collections().getDownloadedSongIds().isEmpty());
    }
    Song local = song;
    local.downloadUrl = QStringLiteral("file://") + put(homeFile(QStringLiteral("secret.mp3")));
    EXPECT_FALSE(downloadFailure(local).isEmpty());
    EXPECT_TRUE(musicEntries().isEmpty());
}

TEST_F(SongFilesTest, ADownloadWhoseServiceGoesAwayFailsWithoutAPartFile)
{
    const Song song = serverSong(server.addSong("9", "Nine", "A", QByteArray(5000, 'y')));
    server.peer().on("GET", "/api/songs/9/file").serveBytes(QByteArray(5000, 'y')).stallAfter(1000);
    // The service is deleted from a timer 100 ms in, while the server stalls after 1000 bytes; the
    // pending task must then throw and leave no part file.
    auto* doomed = new DownloadService(chain, homeSettings(), shortLimits());
    auto pending = doomed->download(song);
    QTimer::singleShot(100, [doomed] { delete doomed; });
    EXPECT_THROW(await(std::move(pending)), std::exception);
    EXPECT_TRUE(musicEntries().isEmpty()) << musicEntries().join(QStringLiteral(",")).toStdString();
    EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
}

TEST_F(SongFilesTest, SavedStreamsGetCleanFreeNamesAndReportProgress)
{
    QList<double> progress;
    const auto record = [&](double f) { progress.append(f); };
    ListStream first({"abcd", "efgh", "ijkl"});
    // Ten bytes are announced and twelve arrive.
    const LocalSong a = await(service.saveStreamToLibrary(
        first, 10, QStringLiteral("AC/DC - T.N.T.m4a"), QStringLiteral("AC/DC"), record, QStringLiteral("T.N.T.")));
    // The "/" becomes "_" in the file name, while the explicit title and the artist are kept as
    // given.
    EXPECT_EQ(a.path, inMusic(QStringLiteral("AC_DC - T.N.T.m4a")));
    EXPECT_EQ(contents(a.path), "abcdefghijkl");
    EXPECT_EQ(a.title, QStringLiteral("T.N.T."));
    EXPECT_EQ(a.artist, QStringLiteral("AC/DC"));
    // Progress is bytes over the announced total, capped at 1.0: 4/10, 8/10, then 12/10 capped,
    // followed by a closing 1.0.
    EXPECT_EQ(progress, QList<double>({0.4, 0.8, 1.0, 1.0}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^local_\\d+_[0-9a-z]+$")).match(a.id).hasMatch());

    progress.clear();
    ListStream second({"x", "y"});
    const LocalSong b = await(service.saveStreamToLibrary(
        second, 0, QStringLiteral("AC/DC - T.N.T.m4a"), QStringLiteral(""), record, QStringLiteral("")));
    // With that name taken, the next free one gets " (2)" before its extension.
    EXPECT_EQ(b.path, inMusic(QStringLiteral("AC_DC - T.N.T (2).m4a")));
    // With no title given, the title is the file name without ".m4a", and an empty artist becomes
    // the default.
    EXPECT_EQ(b.title, QStringLiteral("AC_DC - T.N.T"));
    EXPECT_EQ(b.artist, QStringLiteral("Song Downloader"));
    // With 0 announced, only the closing 1.0 is reported.
    EXPECT_EQ(progress, QList<double>({1.0}));

    ListStream third({"z"});
    // A blank name gives song.m4a, yet the title stays empty; no progress callback is passed.
    const LocalSong c =
        await(service.saveStreamToLibrary(third, 0, QStringLiteral("  "), QStringLiteral(""), {}, QStringLiteral("")));
    EXPECT_EQ(c.path, inMusic(QStringLiteral("song.m4a")));
    EXPECT_EQ(c.title, QStringLiteral(""));
    // All three saves are recorded, in the order made.
    EXPECT_EQ(ids(), QStringList({a.id, b.id, c.id}));
}

TEST_F(SongFilesTest, EmptyOrStalledStreamsFailWithoutAPartFile)
{
    ListStream empty({});
    try {
        await(
            service.saveStreamToLibrary(empty, 0, QStringLiteral("x.m4a"), QStringLiteral(""), {}, QStringLiteral("")));
        ADD_FAILURE() << "an empty stream was saved";
    } catch (const std::exception& e) {
        // A stream that ends at once fails with the message "empty".
        EXPECT_STREQ(e.what(), "empty");
    }
    server.peer().on("GET", QStringLiteral("/stream")).serveBytes(QByteArray(4000, 's')).stallAfter(100);
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(server.peer().url(QStringLiteral("/stream"))));
    // The reply stalls after 100 of its 4000 bytes, so the 600 ms idle limit ends the save with a
    // timeout.
    ReplyByteStream stalled(reply);
    try {
        await(service.saveStreamToLibrary(
            stalled, 4000, QStringLiteral("x.m4a"), QStringLiteral(""), {}, QStringLiteral("")));
        ADD_FAILURE() << "a stalled stream was saved";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(e.timedOut());
    }
    EXPECT_TRUE(musicEntries().isEmpty());
    EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
}

TEST_F(SongFilesTest, FilesOfTheExternalDownloaderAreNamedFromTheirFileNames)
{
    // The name is split at the first " - ": the artist comes before it, and the rest, later
    // separators included, is the title.
    const LocalSong a = service.addFileToLibrary(put(inMusic(QStringLiteral("Artist - Title - Live.mp3"))));
    EXPECT_EQ(a.artist, QStringLiteral("Artist"));
    EXPECT_EQ(a.title, QStringLiteral("Title - Live"));
    // With nothing before the separator, the default artist is used, and the whole name, leading
    // space included, becomes the title.
    const LocalSong b = service.addFileToLibrary(put(inMusic(QStringLiteral(" - Lonely.mp3"))));
    EXPECT_EQ(b.artist, QStringLiteral("Song Downloader"));
    EXPECT_EQ(b.title, QStringLiteral(" - Lonely"));
    // A path already recorded (other case, other separators) gives the stored record.
    QString same = inMusic(QStringLiteral("ARTIST - TITLE - LIVE.MP3/"));
    EXPECT_EQ(service.addFileToLibrary(same).id, a.id);
    EXPECT_EQ(ids(), QStringList({a.id, b.id}));

    Song song;
    song.id = QStringLiteral("5");
    // A server song whose path is already recorded, differing only in case, adds nothing.
    service.addServerSongToLibrary(song, a.path.toUpper());
    EXPECT_EQ(ids().size(), 2);
    // A path not yet recorded adds server_5 at the end.
    service.addServerSongToLibrary(song, inMusic(QStringLiteral("5.mp3")));
    EXPECT_EQ(ids().last(), QStringLiteral("server_5"));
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
    // The PNG is encoded into memory; no file is written.
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST_F(SongFilesTest, CoversMustBePicturesOfAtMostTenMebibytes)
{
    DownloadService::Limits limits = shortLimits();
    // A long cover time limit, so only content and size decide these cases.
    limits.coverMs = 10000;
    service.setLimits(limits);
    const QByteArray picture = pictureBytes();
    ASSERT_GT(picture.size(), 1024);
    QByteArray huge = picture;
    // The picture followed by maxCoverBytes zero bytes: it starts as a valid PNG but is over the
    // cap.
    huge.append(QByteArray(DownloadService::maxCoverBytes, '\0'));
    // A JPEG content type over bytes that are not a picture is still refused.
    server.peer().on("GET", "/page").reply(200, QByteArray(4096, 'h'), "image/jpeg");
    server.peer().on("GET", "/huge").reply(200, huge, "image/png");
    // Without a length the received bytes count.
    server.peer().on("GET", QStringLiteral("/endless")).reply(200, huge, "image/png").chunked(1 << 20);
    server.peer().on("GET", QStringLiteral("/good")).reply(200, picture, "image/png");
    const LocalSong song{QStringLiteral("local_2"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral(""),
        inMusic(QStringLiteral("t.mp3"))};
    // Each of these addresses on its own gives no cover.
    for (const char* path : {"/page", "/huge", "/endless"})
        EXPECT_FALSE(await(service.attachCover(song, {server.peer().url(QString::fromUtf8(path)).toString()}))) << path;
    // Addresses are tried in order; the first two are refused and the third is stored.
    const std::optional<QString> cover = await(service.attachCover(song,
        {server.peer().url(QStringLiteral("/page")).toString(), server.peer().url(QStringLiteral("/huge")).toString(),
            server.peer().url(QStringLiteral("/good")).toString()}));
    ASSERT_TRUE(cover);
    EXPECT_EQ(contents(*cover), picture);
}

TEST_F(SongFilesTest, CoversNeedAFullSizedAnswerInTime)
{
    const QByteArray image = pictureBytes();
    // 900 bytes of filler, fewer than the picture itself, sent without a picture type.
    server.peer().on("GET", QStringLiteral("/small")).reply(200, QByteArray(900, 's'));
    server.peer().on("GET", QStringLiteral("/slow")).reply(200, image).delayHead(1500);
    server.peer().on("GET", QStringLiteral("/good")).reply(200, image, "image/png");
    const LocalSong song{QStringLiteral("local_1"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("Al"),
        inMusic(QStringLiteral("t.mp3"))};
    // Tried in order: a 404, a too-small answer, a head later than the 600 ms cover limit, a file
    // address and text that is not an address. Every one is refused before /good is stored.
    const QStringList addresses = {server.peer().url(QStringLiteral("/missing")).toString(),
        server.peer().url(QStringLiteral("/small")).toString(), server.peer().url(QStringLiteral("/slow")).toString(),
        QStringLiteral("file:///etc/hostname"), QStringLiteral("not an address"),
        server.peer().url(QStringLiteral("/good")).toString()};
    const std::optional<QString> cover = await(service.attachCover(song, addresses));
    ASSERT_TRUE(cover);
    // The cover is saved under song_covers in the app support folder, named from the hash of the
    // song id and a number, and gets a .jpg name even though it holds PNG bytes.
    EXPECT_EQ(QFileInfo(*cover).path(), QDir(AppPaths::appSupportDir()).filePath("song_covers"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1_\\d+\\.jpg$").arg(DownloadService::coverHash("local_1")))
                    .match(QFileInfo(*cover).fileName())
                    .hasMatch());
    EXPECT_EQ(contents(*cover), image);
    // The song gets an override that keeps its title and album and points at the new cover.
    const SongOverride o = settings.records().getSongOverrides().value(QStringLiteral("local_1"));
    EXPECT_EQ(o.title, QStringLiteral("T"));
    EXPECT_EQ(o.album, QStringLiteral("Al"));
    EXPECT_EQ(o.cover, *cover);

    // The small answer alone gives no cover.
    EXPECT_FALSE(await(service.attachCover(song, {server.peer().url("/small").toString()})));
    // The hash is the same for a char pointer and a QString, and stays below 2^31.
    EXPECT_EQ(DownloadService::coverHash("local_1"), DownloadService::coverHash(QStringLiteral("local_1")));
    EXPECT_LT(DownloadService::coverHash("x"), 0x80000000u);
}

TEST_F(SongFilesTest, DeletingASongDeletesEveryCopyAndItsPlaces)
{
    const QString one = put(inMusic(QStringLiteral("a/same.mp3")), "12345");
    const QString two = put(inMusic(QStringLiteral("b/same.mp3")), "54321");
    const QString other = put(inMusic(QStringLiteral("other.mp3")));
    // Two records share the file name same.mp3 in different folders.
    settings.records().saveLocalSongs(
        {{QStringLiteral("s1"), QStringLiteral("same"), QStringLiteral(""), QStringLiteral(""), one},
            {QStringLiteral("s2"), QStringLiteral("same"), QStringLiteral(""), QStringLiteral(""), two},
            {QStringLiteral("o"), QStringLiteral("o"), QStringLiteral(""), QStringLiteral(""), other}});
    settings.collections().setFavorite(QStringLiteral("s2"), true);
    settings.collections().setFavorite(QStringLiteral("o"), true);
    const Playlist list = settings.collections().createPlaylist(QStringLiteral("P"));
    settings.collections().addToPlaylist(list.id, QStringLiteral("s1"));
    // Deleting s1 removes both files, both records, the favourite of s2 and the playlist place of
    // s1, while the unrelated record and its favourite stay.
    service.deleteLocalSong(QStringLiteral("s1"));
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_FALSE(QFileInfo::exists(two));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("o")}));
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({QStringLiteral("o")}));
    EXPECT_TRUE(settings.collections().getPlaylists().first().songIds.isEmpty());

    settings.collections().addToPlaylist(list.id, QStringLiteral("server_77"));
    service.deleteLocalSong(QStringLiteral("server_77")); // not a local song: only its places go
    EXPECT_TRUE(settings.collections().getPlaylists().first().songIds.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(SongFilesTest, AFileThatCannotBeRemovedKeepsItsRecordItsLikeAndItsPlaces)
{
    const QString one = put(inMusic(QStringLiteral("a/same.mp3")), "12345");
    const QString two = put(inMusic(QStringLiteral("b/same.mp3")), "54321");
    const QString lone = put(inMusic(QStringLiteral("lone.mp3")));
    settings.records().saveLocalSongs(
        {{QStringLiteral("s1"), QStringLiteral("same"), QStringLiteral(""), QStringLiteral(""), one},
            {QStringLiteral("s2"), QStringLiteral("same"), QStringLiteral(""), QStringLiteral(""), two},
            {QStringLiteral("l"), QStringLiteral("lone"), QStringLiteral(""), QStringLiteral(""), lone}});
    settings.collections().setFavorite(QStringLiteral("s2"), true);
    settings.collections().setFavorite(QStringLiteral("l"), true);
    const Playlist list = settings.collections().createPlaylist(QStringLiteral("P"));
    settings.collections().addToPlaylist(list.id, QStringLiteral("s1"));
    settings.collections().addToPlaylist(list.id, QStringLiteral("l"));
    // Only the first copy can go; the others stay whatever the process may do.
    service.setFileRemover([&](const QString& path) { return path == one && QFile::remove(path); });

    // Deleting l fails outright and keeps its record, favourite and playlist place.
    EXPECT_FALSE(service.deleteLocalSong(QStringLiteral("l")));
    // Deleting s1 removes the first file and s1's record, yet reports failure because the second
    // copy stays. s2 keeps its record and favourite, and s1 keeps its playlist place.
    EXPECT_FALSE(service.deleteLocalSong(QStringLiteral("s1")));
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_TRUE(QFileInfo::exists(two));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s2"), QStringLiteral("l")}));
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({QStringLiteral("l"), QStringLiteral("s2")}));
    EXPECT_EQ(settings.collections().getPlaylists().first().songIds,
        QStringList({QStringLiteral("s1"), QStringLiteral("l")}));
    // The next scan knows both files: nothing comes back as a new song.
    await(service.scanFolder());
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s2"), QStringLiteral("l")}));

    // An empty remover restores plain removal, after which l can be deleted.
    service.setFileRemover({});
    EXPECT_TRUE(service.deleteLocalSong(QStringLiteral("l")));
    EXPECT_FALSE(QFileInfo::exists(lone));
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({QStringLiteral("s2")}));
}

TEST_F(SongFilesTest, StoredIdsResolveThroughTheirPrefixes)
{
    // Three records: one with the server prefix, one with the local prefix and one with neither.
    settings.records().saveLocalSongs({{QStringLiteral("server_7"), QStringLiteral("7"), QStringLiteral(""),
                                           QStringLiteral(""), QStringLiteral("/m/7.mp3")},
        {QStringLiteral("local_5"), QStringLiteral("5"), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral("/m/5.mp3")},
        {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral("/m/abc.mp3")}});
    QStringList got;
    // Plain ids find their prefixed records. Each record is returned once, at its first match, and
    // an unknown id gives nothing.
    for (const LocalSong& s :
        service.resolveSongIds({QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("server_abc"),
            QStringLiteral("abc"), QStringLiteral("7"), QStringLiteral("missing"), QStringLiteral("local_5")}))
        got.append(s.id);
    EXPECT_EQ(got, QStringList({QStringLiteral("server_7"), QStringLiteral("local_5"), QStringLiteral("abc")}));
}
