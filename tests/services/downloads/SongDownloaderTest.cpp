/*
 * Exercises SongDownloader against FakeYouTube and FakeSpotifyWeb peers. It resolves Spotify and
 * YouTube links into DownloadTrack lists, then picks and fetches an audio stream by trying player
 * clients in turn, and saves the song with its cover into the fixture's music folder. The fixture
 * builds one engine from a YouTubeClient, the home cover cache and limits whose range retries
 * never pause. It records each per-client failure as a (client name, key) pair and every progress
 * fraction. All failures are compared as strings through keyOf, so engine keys and lower-level
 * exceptions are checked the same way.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "fakes/FakeSpotifyWeb.h"
#include "fakes/FakeYouTube.h"
#include "services/common/PartFile.h"
#include "services/downloads/RangedDownload.h"
#include "services/downloads/SongDownloader.h"
#include "services/media/PictureCaches.h"
#include "services/net/YouTubeClient.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

namespace {

const QString vid = QStringLiteral("dQw4w9WgXcQ");
const QString sid = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
// These are the MIME types used when scripting stream formats. An mp4 stream that is chosen ends
// up saved as an .m4a file in the download tests below.
const QString mp4 = QStringLiteral("audio/mp4; codecs=\"mp4a.40.2\"");
const QString webm = QStringLiteral("audio/webm; codecs=\"opus\"");

// Builds the same 48x48 PNG on every call, so a cover read back from a saved song can be compared
// byte for byte with a fresh call.
QByteArray picture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    // Each channel is masked to 0..255. Because * binds tighter than &, blue is ((x ^ y) * 5) &
    // 0xff. For x=2, y=3 the pixel is red 107, green 6, blue 5.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xff, (x * y) & 0xff, (x ^ y) * 5 & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Rethrows the captured exception to sort it by type. A SongDownloaderException yields its key,
// and any other std::exception yields "other: " plus its what() text, which keeps engine keys
// distinct from errors such as RangedDownloadRejected.
QString keyOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SongDownloaderException& e) {
        return e.key();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

class SongDownloaderTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        // Creates the music folder up front, so musicFiles() lists a real, empty folder before any
        // download runs.
        QDir().mkpath(music);
    }

    QList<DownloadTrack> resolve(const QString& link) { return await(engine.resolve(link)); }
    // The key of the failure, "" on success.
    template <typename T>
    QString failure(QCoro::Task<T> task)
    {
        // Every exception goes through keyOf. The task is moved in, so each Task can be checked
        // only once.
        try {
            await(std::move(task));
        } catch (...) {
            return keyOf(std::current_exception());
        }
        return QString();
    }
    LocalSong download(const DownloadTrack& track)
    {
        // The first callback receives each client that failed along with its exception. The second
        // receives progress fractions, and the last one is expected to be 1.0.
        return await(engine.download(
            track, downloads,
            [this](const QString& name, std::exception_ptr e) {
                failed.append({name, keyOf(e)});
            },
            [this](double f) { progress.append(f); }));
    }
    // Lists plain files only, sorted by name, so whole lists can be compared.
    QStringList musicFiles() const { return QDir(music).entryList(QDir::Files, QDir::Name); }

    FakeYouTube yt;
    FakeSpotifyWeb spotify;
    YouTubeClient client;
    // A stream's retries come without a pause.
    static SongDownloader::Limits unpaused()
    {
        SongDownloader::Limits limits;
        // The retry wait hook receives an int and finishes at once, so stream retries run back to
        // back with no timer.
        limits.ranges.wait = [](int) -> QCoro::Task<> { co_return; };
        return limits;
    }

    // Members initialise in declaration order, so client and the fakes already exist when engine
    // is built from client.
    SongDownloader engine{client, homePictures().covers(), unpaused()};
    DownloadService downloads{chain, homeSettings()};
    QList<std::pair<QString, QString>> failed;
    QList<double> progress;
};

} // namespace

TEST_F(SongDownloaderTest, SpotifyCollectionsKeepTheirFirstHundredEntriesWithTitles)
{
    // There are 120 entries, three of which have blank titles (entries 3, 50 and 99), plus a
    // string that is not an object inserted after entry 10. Expecting 97 tracks that end at "Song
    // 98" shows that nothing beyond the first hundred entries is used and that blank or non-object
    // entries are dropped.
    QJsonArray list;
    for (int i = 0; i < 120; ++i) {
        const bool empty = i == 3 || i == 50 || i == 99;
        list.append(FakeSpotifyWeb::entry(empty ? QStringLiteral("  ") : QStringLiteral("Song %1").arg(i),
            QStringLiteral("Artist"), 1000.7 * i, QStringLiteral("%1").arg(i, 22, 10, QLatin1Char('a'))));
        if (i == 10)
            list.append(QStringLiteral("not an object"));
    }
    spotify.setEntity(QStringLiteral("album"), sid, FakeSpotifyWeb::collection(QStringLiteral("Album"), list));
    // The link has surrounding spaces and a "?si=1" query; both are expected to be ignored when
    // the album id is read.
    const QList<DownloadTrack> tracks =
        resolve(QStringLiteral(" https://open.spotify.com/album/") + sid + QStringLiteral("?si=1 "));
    ASSERT_EQ(tracks.size(), 97);
    EXPECT_EQ(tracks.first().title, QStringLiteral("Song 0"));
    EXPECT_EQ(tracks.last().title, QStringLiteral("Song 98"));
    EXPECT_EQ(tracks.at(1).artist, QStringLiteral("Artist"));
    EXPECT_EQ(tracks.at(1).durationMs.value_or(0), 1000);
    EXPECT_EQ(
        tracks.at(1).spotifyId.value_or(QStringLiteral("")), QStringLiteral("1").rightJustified(22, QLatin1Char('a')));
    // Tracks from a Spotify collection carry no cover URLs and no video id, so they are found on
    // YouTube later.
    EXPECT_TRUE(tracks.at(1).coverUrls.isEmpty());
    EXPECT_FALSE(tracks.at(1).videoId);
    EXPECT_EQ(await(engine.collectionName(QStringLiteral("https://open.spotify.com/album/") + sid))
                  .value_or(QStringLiteral("")),
        QStringLiteral("Album"));

    const PeerRequest page = spotify.peer().lastRequest();
    // The embed page is expected to be fetched with a browser User-Agent and English as the
    // accepted language.
    EXPECT_EQ(page.header("User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(page.header("Accept-Language"), "en");

    // A playlist whose only entry has an empty title leaves nothing to download, and that is
    // reported as dl_err_empty rather than as an empty list.
    spotify.setEntity(QStringLiteral("playlist"), sid,
        FakeSpotifyWeb::collection(
            QStringLiteral("Empty"), {FakeSpotifyWeb::entry(QStringLiteral(""), QStringLiteral("A"), 1, sid)}));
    EXPECT_EQ(failure(engine.resolve(QStringLiteral("https://open.spotify.com/playlist/") + sid)),
        QStringLiteral("dl_err_empty"));
}

TEST_F(SongDownloaderTest, ASpotifyTrackJoinsItsArtists)
{
    // The title " Song " is trimmed. The empty artist is skipped when the rest are joined with ",
    // ". The 200000.9 ms duration truncates to 200000.
    spotify.setEntity(QStringLiteral("track"), sid,
        FakeSpotifyWeb::track(
            QStringLiteral(" Song "), {QStringLiteral("A"), QStringLiteral(""), QStringLiteral("B")}, 200000.9));
    // A locale segment such as "intl-de" before the entity type is still accepted.
    const QList<DownloadTrack> tracks = resolve(QStringLiteral("https://open.spotify.com/intl-de/track/") + sid);
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(
        tracks.first(), (DownloadTrack{QStringLiteral("Song"), QStringLiteral("A, B"), 200000, std::nullopt, {}, sid}));
    // A single track has no collection name, so this yields an empty optional rather than an
    // error.
    EXPECT_FALSE(await(engine.collectionName(QStringLiteral("https://open.spotify.com/track/") + sid)));
}

TEST_F(SongDownloaderTest, UnreadableEmbedPagesAreSpotifyErrors)
{
    // These cover a non-200 status, a page with no data script, unparsable JSON, an entity that is
    // an array instead of an object, and an empty object in a script whose attributes come in the
    // other order.
    const std::pair<int, QByteArray> pages[] = {
        {404, FakeSpotifyWeb::embedPage(FakeSpotifyWeb::track(QStringLiteral("S"), {}, 1))},
        {200, "<html><body>nothing</body></html>"},
        {200, "<script id=\"__NEXT_DATA__\" type=\"application/json\">{broken</script>"},
        {200,
            "<script id=\"__NEXT_DATA__\" "
            "type=\"application/json\">{\"props\":{\"pageProps\":{\"state\":{\"data\":{\"entity\":[]}}}}}</script>"},
        {200, "<script type=\"application/json\" id=\"__NEXT_DATA__\">{}</script>"},
    };
    for (const auto& [status, html] : pages) {
        spotify.setPage(QStringLiteral("track"), sid, status, html);
        EXPECT_EQ(failure(engine.resolve(QStringLiteral("https://open.spotify.com/track/") + sid)),
            QStringLiteral("dl_err_spotify"))
            << html.toStdString();
        // collectionName reports each unreadable page as an empty optional instead of throwing.
        EXPECT_FALSE(await(engine.collectionName(QStringLiteral("https://open.spotify.com/album/") + sid)));
    }
}

// An embed page past its cap is refused as it streams in, announced or not, as a page that
// cannot be read; the rest of it is never taken.
TEST_F(SongDownloaderTest, AnEmbedPagePastItsByteCapIsRefusedWhileItStreams)
{
    // The page is four slack amounts past the cap. Without a length, at most the cap plus one
    // slack may be read. With Content-Length announced, no more than one slack may be read, so the
    // page is refused before its body is taken.
    const qint64 total = SongDownloader::maxEmbedPageBytes + 4 * socketSlackBytes;
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "streamed without a length");
        PeerReply page = PeerReply::stream(total, "text/html");
        if (announced)
            page.header("Content-Length", QByteArray::number(total));
        spotify.peer().on("GET", QStringLiteral("/embed/track/") + sid).reply(page);
        // streamedBytes() is cumulative across both loop passes, so only the difference is
        // checked.
        const qint64 before = spotify.peer().streamedBytes();
        EXPECT_EQ(failure(engine.resolve(QStringLiteral("https://open.spotify.com/track/") + sid)),
            QStringLiteral("dl_err_spotify"));
        EXPECT_LE(spotify.peer().streamedBytes() - before,
            (announced ? 0 : SongDownloader::maxEmbedPageBytes) + socketSlackBytes);
    }
}

TEST_F(SongDownloaderTest, YouTubeLinksResolveToTheirVideoOrTheFirstHundredOfTheirPlaylist)
{
    // The title is split at its first " - ": "Artist - Song - Live" gives the artist "Artist" and
    // the title "Song - Live". The 185 s length becomes 185000 ms.
    yt.addVideo({vid, QStringLiteral("Artist - Song - Live"), QStringLiteral("Chan"), 185});
    // A watch link that also carries a list= parameter resolves to its single video, not to the
    // playlist.
    const QList<DownloadTrack> one =
        resolve(QStringLiteral("https://www.youtube.com/watch?v=") + vid + QStringLiteral("&list=PLbig"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().artist, QStringLiteral("Artist"));
    EXPECT_EQ(one.first().title, QStringLiteral("Song - Live"));
    EXPECT_EQ(one.first().durationMs.value_or(0), 185000);
    // Cover candidates come in order: the maximum-resolution still first, then the high-quality
    // one.
    EXPECT_EQ(one.first().coverUrls,
        QStringList({yt.images().url(QStringLiteral("/vi/") + vid + QStringLiteral("/maxresdefault.jpg")).toString(),
            yt.images().url(QStringLiteral("/vi/") + vid + QStringLiteral("/hqdefault.jpg")).toString()}));

    QStringList ids;
    for (int i = 0; i < 250; ++i)
        ids.append(QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')));
    yt.addPlaylist(QStringLiteral("PLbig"), QStringLiteral(" Big list "), ids, 40);
    const QList<DownloadTrack> tracks = resolve(QStringLiteral("https://youtube.com/playlist?list=PLbig"));
    // Only the first 100 of the 250 playlist videos are kept, and the padded name " Big list " is
    // expected trimmed.
    ASSERT_EQ(tracks.size(), 100);
    EXPECT_EQ(tracks.first().videoId.value_or(QStringLiteral("")), ids.first());
    EXPECT_EQ(tracks.last().videoId.value_or(QStringLiteral("")), ids.at(99));
    EXPECT_EQ(await(engine.collectionName(QStringLiteral("https://youtube.com/playlist?list=PLbig")))
                  .value_or(QStringLiteral("")),
        QStringLiteral("Big list"));
    EXPECT_FALSE(await(engine.collectionName(QStringLiteral("https://youtube.com/playlist?list=PLnone"))));

    // A channel link and a link on any other host are rejected as bad links.
    EXPECT_EQ(failure(engine.resolve(QStringLiteral("https://www.youtube.com/channel/x"))),
        QStringLiteral("dl_err_bad_link"));
    EXPECT_EQ(failure(engine.resolve(QStringLiteral("https://example.com/a"))), QStringLiteral("dl_err_bad_link"));
    // An unknown youtu.be video does not fail with an engine key; it surfaces as some other
    // exception.
    EXPECT_TRUE(
        failure(engine.resolve(QStringLiteral("https://youtu.be/aaaaaaaaaaa"))).startsWith(QStringLiteral("other: ")));
}

TEST_F(SongDownloaderTest, ARefusedStreamMovesOnToTheNextClient)
{
    const QByteArray first = QByteArray(300000, 'a');
    const QByteArray song = QByteArray(1500000, 'b') + QByteArray(1000, 'c');
    // This is the first audio format made, so it is served at streamPath(1), which answers 403 to
    // the first ANDROID client.
    const FakeYouTube::Format refused = yt.audio(mp4, 128000, first);
    yt.site().on("GET", yt.streamPath(1)).reply(403, "no");
    yt.setFormats(QStringLiteral("ANDROID"), vid, {refused});
    // The second ANDROID identity is offered four formats: a webm at 256000, an mp4 at 96000, an
    // mp4 at 129000 without contentLength, and a video/mp4 at 999999. The test expects only the
    // 129000 mp4 to be saved.
    const QJsonArray formats = {
        QJsonObject{{QStringLiteral("mimeType"), webm}, {QStringLiteral("bitrate"), 256000},
            {QStringLiteral("url"), yt.audio(webm, 1, "w").url},
            {QStringLiteral("contentLength"), QStringLiteral("1")}},
        QJsonObject{{QStringLiteral("mimeType"), mp4}, {QStringLiteral("bitrate"), 96000},
            {QStringLiteral("url"), yt.audio(mp4, 1, "low").url},
            {QStringLiteral("contentLength"), QStringLiteral("3")}},
        QJsonObject{{QStringLiteral("mimeType"), mp4}, {QStringLiteral("bitrate"), 129000},
            {QStringLiteral("url"), yt.audio(mp4, 1, song, false).url}},
        QJsonObject{{QStringLiteral("mimeType"), QStringLiteral("video/mp4")}, {QStringLiteral("bitrate"), 999999},
            {QStringLiteral("url"), yt.audio(mp4, 1, "v").url}, {QStringLiteral("contentLength"), QStringLiteral("1")}},
    };
    // The second ANDROID identity is told apart by its "androidSdkVersion".
    yt.site()
        .onMatch([](const PeerRequest& r) {
            return r.path == QStringLiteral("/youtubei/v1/player") && r.body.contains("androidSdkVersion\":30");
        })
        .replyJson(200,
            QJsonObject{
                {QStringLiteral("playabilityStatus"), QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")}}},
                {QStringLiteral("streamingData"), QJsonObject{{QStringLiteral("adaptiveFormats"), formats}}}});
    // The maximum-resolution cover is missing, so the engine has to fall back to the high-quality
    // still.
    yt.images().on("GET", QStringLiteral("/vi/") + vid + QStringLiteral("/maxresdefault.jpg")).reply(404);
    yt.images()
        .on("GET", QStringLiteral("/vi/") + vid + QStringLiteral("/hqdefault.jpg"))
        .reply(200, picture(), "image/png");

    const DownloadTrack track{QStringLiteral("Song"), QStringLiteral("Artist"), 1000, vid,
        {yt.images().url(QStringLiteral("/vi/") + vid + QStringLiteral("/maxresdefault.jpg")).toString(),
            yt.images().url(QStringLiteral("/vi/") + vid + QStringLiteral("/hqdefault.jpg")).toString()},
        std::nullopt};
    const LocalSong saved = download(track);
    // Only the 403 from the first ANDROID identity is reported. The stream that succeeds later
    // adds no failure entry.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first(),
        (std::pair<QString, QString>(
            QStringLiteral("ANDROID"), QStringLiteral("other: RangedDownloadRejected(HTTP 403)"))));
    EXPECT_EQ(musicFiles(), QStringList({QStringLiteral("Artist - Song.m4a")}));
    // The saved file holds all 1501000 bytes of the song stream.
    EXPECT_EQ(contents(saved.path), song);
    EXPECT_EQ(saved.title, QStringLiteral("Song"));
    EXPECT_EQ(saved.artist, QStringLiteral("Artist"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // The stream had no contentLength: its "clen" was absent too, so a one-byte probe sized it.
    const QList<PeerRequest> streamed = yt.site().requestsTo(yt.streamPath(4));
    ASSERT_GE(streamed.size(), 2);
    EXPECT_EQ(streamed.first().header("Range"), "bytes=0-0");
    // Covers in order: the missing maximum-resolution one, then the high-resolution one.
    QStringList covers;
    for (const PeerRequest& r : yt.images().requests())
        covers.append(r.path);
    EXPECT_EQ(covers,
        QStringList({QStringLiteral("/vi/") + vid + QStringLiteral("/maxresdefault.jpg"),
            QStringLiteral("/vi/") + vid + QStringLiteral("/hqdefault.jpg")}));
    // The still served as the cover is expected to be stored with the saved song and read back
    // unchanged.
    const std::optional<QByteArray> cover = await(homePictures().covers().load(saved.path));
    ASSERT_TRUE(cover);
    EXPECT_EQ(*cover, picture());
}

TEST_F(SongDownloaderTest, ThePlayerBodiesOfTheThreeClients)
{
    yt.setPlayerStatus(QStringLiteral("ANDROID"), 500);
    yt.setPlayerStatus(QStringLiteral("ANDROID_VR"), 500);
    // Both client names answer 500, so all three player requests fail and the engine ends with
    // dl_err_no_audio. The empty std::function callbacks must be tolerated.
    EXPECT_EQ(failure(engine.download(
                  {QStringLiteral("T"), QStringLiteral("A"), std::nullopt, vid, {}, std::nullopt}, downloads, {}, {})),
        QStringLiteral("dl_err_no_audio"));
    // Bodies are compared as exact text, so both key order and spacing matter.
    const QString context =
        QStringLiteral(R"({"context":{"client":%1},"videoId":"dQw4w9WgXcQ","contentCheckOk":true,"racyCheckOk":true})");
    const QString android = QStringLiteral(
        R"("userAgent":"com.google.android.youtube/20.10.38 (Linux; U; Android 11) gzip","hl":"en","timeZone":"UTC","utcOffsetMinutes":0,"osName":"Android","osVersion":"11"})");
    const QList<QByteArray> bodies = yt.playerBodies();
    // The calls go out in this order: ANDROID, then ANDROID again with androidSdkVersion 30, then
    // ANDROID_VR.
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(QString::fromUtf8(bodies.at(0)),
        context.arg(QStringLiteral(R"({"clientName":"ANDROID","clientVersion":"20.10.38",)") + android));
    EXPECT_EQ(QString::fromUtf8(bodies.at(1)),
        context.arg(
            QStringLiteral(R"({"clientName":"ANDROID","clientVersion":"20.10.38","androidSdkVersion":30,)") + android));
    EXPECT_EQ(QString::fromUtf8(bodies.at(2)),
        context.arg(QStringLiteral(
            R"({"clientName":"ANDROID_VR","clientVersion":"1.56.21","deviceModel":"Quest 3","osVersion":"12","osName":"Android","androidSdkVersion":"32","hl":"en","timeZone":"UTC","utcOffsetMinutes":0})")));
    // Every player request is expected to carry the query prettyPrint=false.
    for (const PeerRequest& r : yt.site().requestsTo(QStringLiteral("/youtubei/v1/player")))
        EXPECT_EQ(r.rawQuery, "prettyPrint=false");
}

TEST_F(SongDownloaderTest, FailingClientsEndInOneKey)
{
    struct Case {
        const char* name;
        std::function<void(FakeYouTube&)> script;
        const char* key;
    };
    SongDownloader::Limits limits = unpaused();
    // The whole-download limit is 300 ms and a stream head must arrive within 200 ms. The scripted
    // delays of 2000 ms and 3000 ms exceed them, which produces dl_err_timeout.
    limits.engineMs = 300;
    limits.ranges.headMs = 200;
    engine.setLimits(limits);
    const Case cases[] = {
        {"manifests time out",
            [](FakeYouTube& y) {
                for (const char* c : {"ANDROID", "ANDROID_VR"})
                    y.setPlayerDelay(QString::fromUtf8(c), 2000);
            },
            "dl_err_timeout"},
        {"streams stall",
            [](FakeYouTube& y) {
                const FakeYouTube::Format f = y.audio(mp4, 1, "bytes");
                y.site().on("GET", QUrl(f.url).path()).reply(206, "x").delayHead(3000);
                y.setFormats(QStringLiteral("*"), vid, {f});
            },
            "dl_err_timeout"},
        {"no audio-only stream",
            [](FakeYouTube& y) {
                y.setFormats(QStringLiteral("*"), vid, {y.audio(QStringLiteral("video/mp4"), 1, "v")});
            },
            "dl_err_no_audio"},
        {"addresses off the web",
            [](FakeYouTube& y) {
                // Neither a file: URL nor a non-web scheme is fetched, so only unusable formats
                // remain and the result is dl_err_no_audio.
                y.setFormats(QStringLiteral("*"), vid,
                    {{mp4, 1, QStringLiteral("file:///etc/hostname"), 10}, {mp4, 1, QStringLiteral("mpv://x"), 10}});
            },
            "dl_err_no_audio"},
        {"unsized streams",
            [](FakeYouTube& y) {
                const FakeYouTube::Format f = y.audio(mp4, 1, "bytes", false);
                // The stream has no clen and answers a plain 200 instead of a partial reply, so it
                // cannot be sized and counts as no audio.
                y.site().on("GET", QUrl(f.url).path()).reply(200, "bytes");
                y.setFormats(QStringLiteral("*"), vid, {f});
            },
            "dl_err_no_audio"},
        {"server errors",
            [](FakeYouTube& y) {
                y.setFormats(QStringLiteral("*"), vid, {y.audio(mp4, 1, "bytes")});
                y.site().onPrefix("GET", QStringLiteral("/videoplayback/")).reply(500);
            },
            "dl_err_no_audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeYouTube site;
        c.script(site);
        failed.clear();
        EXPECT_EQ(failure(engine.download(
                      {QStringLiteral("T"), QStringLiteral("A"), std::nullopt, vid, {}, std::nullopt}, downloads,
                      [&](const QString& name, std::exception_ptr e) {
                          failed.append({name, keyOf(e)});
                      },
                      {})),
            QString::fromUtf8(c.key));
        QStringList names;
        for (const auto& f : failed)
            names.append(f.first);
        // In every case each of the three client attempts fails once before the single final key
        // is thrown.
        EXPECT_EQ(
            names, QStringList({QStringLiteral("ANDROID"), QStringLiteral("ANDROID"), QStringLiteral("ANDROID_VR")}));
        // A failed download must leave no file behind in the music folder.
        EXPECT_TRUE(musicFiles().isEmpty()) << musicFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SongDownloaderTest, ASpotifyTrackIsFoundOnYouTubeAndGetsTheSpotifyCoverFirst)
{
    const QString near = QStringLiteral("nearMatch01");
    const QString far = QStringLiteral("farMatch001");
    // The first search result is 184 s long and the second is 214 s. Against the 200000 ms Spotify
    // duration these are 16 s and 14 s off, and the test expects the closer second one to be
    // played.
    yt.addVideo({far, QStringLiteral("Artist - Song (live)"), QStringLiteral("X"), 184});
    yt.addVideo({near, QStringLiteral("Artist - Song"), QStringLiteral("Artist - Topic"), 214});
    yt.setSearch({far, near});
    const QByteArray song(70000, 's');
    yt.setFormats(QStringLiteral("*"), near, {yt.audio(mp4, 128000, song)});
    spotify.setThumbnail(sid, yt.images().url(QStringLiteral("/spotify-cover.jpg")).toString());
    // The Spotify cover is a page, not a picture: the video's still image is taken.
    yt.images().on("GET", QStringLiteral("/spotify-cover.jpg")).reply(200, QByteArray(5000, '<'), "image/jpeg");
    yt.images()
        .on("GET", QStringLiteral("/vi/") + near + QStringLiteral("/hqdefault.jpg"))
        .reply(200, picture(), "image/jpeg");

    const LocalSong saved = download({QStringLiteral("Song"), QStringLiteral("Artist"), 200000, std::nullopt, {}, sid});
    EXPECT_EQ(contents(saved.path), song);
    EXPECT_TRUE(failed.isEmpty());
    const PeerRequest searched = yt.site().requestsTo(QStringLiteral("/youtubei/v1/search")).value(0);
    // The search query is built as "Artist - Title".
    EXPECT_TRUE(searched.body.contains("\"query\":\"Artist - Song\"")) << searched.body.toStdString();
    EXPECT_TRUE(yt.playerBodies().value(0).contains(near.toUtf8()));
    const QList<PeerRequest> oembed = spotify.peer().requestsTo(QStringLiteral("/oembed"));
    ASSERT_EQ(oembed.size(), 1);
    // The Spotify thumbnail is looked up once through oEmbed with the track's open.spotify.com
    // link.
    EXPECT_EQ(oembed.first().rawQuery, "url=https://open.spotify.com/track/" + sid.toUtf8());
    QStringList covers;
    for (const PeerRequest& r : yt.images().requests())
        covers.append(r.path);
    // For a video found by search, only its high-quality still follows the Spotify cover; no
    // maximum-resolution still is requested.
    EXPECT_EQ(covers,
        QStringList(
            {QStringLiteral("/spotify-cover.jpg"), QStringLiteral("/vi/") + near + QStringLiteral("/hqdefault.jpg")}));
    EXPECT_EQ(await(homePictures().covers().load(saved.path)).value_or(QByteArray()), picture());

    // A track without a duration takes the first result; no result at all is not found.
    yt.setFormats(QStringLiteral("*"), far, {yt.audio(mp4, 128000, song)});
    // With no duration to compare, the first search result, far, is the one played.
    download({QStringLiteral("Song"), QStringLiteral("Artist"), std::nullopt, std::nullopt, {}, std::nullopt});
    EXPECT_TRUE(yt.playerBodies().last().contains(far.toUtf8()));
    yt.setSearch({});
    // An empty search result is reported as dl_err_not_found.
    EXPECT_EQ(
        failure(engine.download(
            {QStringLiteral("Song"), QStringLiteral("Artist"), 1, std::nullopt, {}, std::nullopt}, downloads, {}, {})),
        QStringLiteral("dl_err_not_found"));
}

TEST_F(SongDownloaderTest, ASavedSongIsNeverWrittenTwice)
{
    // The file is in place when the download service goes: the engine stops there instead of
    // trying the next client, which would save a second copy.
    const QByteArray song(600000, 'k');
    // The stream stops after 300000 of its 600000 bytes, so the download is still running when the
    // service goes away.
    yt.setFormats(QStringLiteral("*"), vid, {yt.audio(mp4, 1, song)});
    yt.site().on("GET", yt.streamPath(1)).serveBytes(song).stallAfter(300000);
    // This service is created separately so it can be deleted mid-download. deleteLater removes it
    // once the event loop runs.
    auto* owner = new DownloadService(chain, homeSettings());
    QString error;
    bool deleting = false;
    try {
        await(engine.download(
            {QStringLiteral("T"), QStringLiteral("A"), std::nullopt, vid, {}, std::nullopt}, *owner,
            [&](const QString& name, std::exception_ptr) {
                failed.append({name, QString()});
            },
            [&](double) {
                // The flag makes sure the service is deleted and the connections are closed only
                // once, on the first progress report.
                if (!deleting) {
                    deleting = true;
                    owner->deleteLater();
                    QTimer::singleShot(50, &yt.site(), [this] { yt.site().closeConnections(); });
                }
            }));
    } catch (const KeptFileError& e) {
        error = QString::fromUtf8(e.what());
    }
    // The engine throws KeptFileError, reports no client failure, leaves one file, and sends only
    // one player request, so no later client is tried.
    EXPECT_EQ(error, QStringLiteral("the save was discarded"));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(musicFiles(), QStringList({QStringLiteral("A - T.m4a")}));
    EXPECT_EQ(yt.playerBodies().size(), 1);
}
