#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "services/bridge/BridgeFixture.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/SettingsService.h"
#include "support/FullDisk.h"

using namespace std::chrono_literals;

namespace {

class MinecraftBridgeTest : public BridgeFixture {
protected:
    LocalSong addLocal(const QString& id, const QString& title)
    {
        LocalSong song = local(id);
        song.title = title;
        homeSettings().records().addLocalSong(song);
        return song;
    }

    // 30 × 10: red sides around a green centre square.
    static QImage striped()
    {
        QImage image(30, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int x = 10; x < 20; ++x)
            for (int y = 0; y < 10; ++y)
                image.setPixel(x, y, qRgb(0, 255, 0));
        return image;
    }
};

} // namespace

TEST_F(MinecraftBridgeTest, StatusWithoutAPlayerHasEveryMemberInOrder)
{
    startBridge({}, false);
    const BridgeAnswer a = get("/status");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(a.header("Cache-Control"), QByteArray("no-store"));
    EXPECT_EQ(a.body,
        QByteArray(R"({"app":"Tavix Music","api":2,"playing":false,"id":null,"title":null,"artist":null,)"
                   R"("album":null,"positionMs":0,"durationMs":0,"lyrics":"none","volume":1,"shuffle":false,)"
                   R"("repeat":"off","queueIndex":-1,"queueLength":0,"lang":"en"})"));
    EXPECT_EQ(post("/control?action=toggle").status, 405);
    EXPECT_EQ(get("/queue").body, QByteArray(R"({"index":-1,"songs":[]})"));
}

TEST_F(MinecraftBridgeTest, RoutesByExactPathAndMethod)
{
    startBridge();
    struct Case {
        QByteArray method, target;
        int status;
    };
    const Case cases[] = {
        {"GET", "/status", 200},
        {"DELETE", "/status?x=1", 200},
        {"GET", "/status/", 404},
        {"GET", "/Status", 404},
        {"GET", "/", 404},
        {"GET", "/play", 405},
        {"PUT", "/control", 405},
        {"GET", "/library", 200},
        {"GET", "/playlist?id=none", 200},
        {"GET", "/queue", 200},
        {"GET", "/lyrics", 200},
        {"GET", "/cover?id=none", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.method + ' ' + c.target).constData());
        EXPECT_EQ(exchange(port, requestText(c.method, c.target)).status, c.status);
    }
    // Without an action the status comes back unchanged.
    const QByteArray before = get("/status").body;
    EXPECT_EQ(post("/control").body, before);
}

TEST_F(MinecraftBridgeTest, ReleasedPlayerAnswersAsNoPlayer)
{
    startBridge();
    play(remote(QStringLiteral("r1")), 100s);
    EXPECT_EQ(json(get("/status"))[QStringLiteral("id")].toString(), QStringLiteral("r1"));
    service->dispose();
    service.reset();
    handler.reset();
    const QJsonObject status = json(get("/status"));
    EXPECT_TRUE(status[QStringLiteral("id")].isNull());
    EXPECT_FALSE(status[QStringLiteral("playing")].toBool());
    EXPECT_EQ(post("/control?action=next").status, 405);
    EXPECT_EQ(post("/play?id=r1").status, 405);
}

TEST_F(MinecraftBridgeTest, LibraryPlaylistsAndQueue)
{
    startBridge();
    EXPECT_EQ(
        get("/playlists").body, QByteArray(R"({"playlists":[{"id":"__favorites","name":"Favoriler","count":0}]})"));

    addLocal(QStringLiteral("b"), QStringLiteral("beta"));
    addLocal(QStringLiteral("a"), QStringLiteral("Alpha"));
    addLocal(QStringLiteral("local_7"), QStringLiteral("Seven"));
    const SettingsService settings = homeSettings();
    Song streamed = remote(QStringLiteral("srv"));
    streamed.duration = 1234;
    settings.collections().saveStreamedMeta(streamed);
    const Playlist list = settings.collections().createPlaylist(QStringLiteral("Mix"));
    for (const char* id : {"srv", "7", "a", "a", "gone"})
        settings.collections().addToPlaylist(list.id, QString::fromLatin1(id));
    settings.collections().setFavorite(QStringLiteral("b"), true);

    const QJsonArray library = json(get("/library"))[QStringLiteral("songs")].toArray();
    ASSERT_EQ(library.size(), 3);
    EXPECT_EQ(library[0].toObject()[QStringLiteral("id")].toString(), QStringLiteral("a"));
    EXPECT_EQ(library[1].toObject()[QStringLiteral("id")].toString(), QStringLiteral("b"));

    const QJsonArray playlists = json(get("/playlists"))[QStringLiteral("playlists")].toArray();
    ASSERT_EQ(playlists.size(), 2);
    EXPECT_EQ(playlists[0].toObject()[QStringLiteral("count")].toInt(), 1);
    EXPECT_EQ(playlists[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Mix"));

    const BridgeAnswer songs = get("/playlist?id=" + list.id.toUtf8());
    EXPECT_TRUE(songs.body.startsWith(
        R"({"songs":[{"id":"srv","title":"srv","artist":"Artist","album":"","durationMs":1234},)"));
    QStringList ids;
    for (const auto& s : json(songs)[QStringLiteral("songs")].toArray())
        ids.append(s.toObject()[QStringLiteral("id")].toString());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("srv"), QStringLiteral("local_7"), QStringLiteral("a")}));

    // Playing from the library, then jumping within the queue.
    ASSERT_EQ(post("/play?id=b").status, 200);
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("b"));
    EXPECT_EQ(json(get("/queue"))[QStringLiteral("songs")].toArray().size(), 3);
    EXPECT_EQ(post("/play?from=queue&id=nope").status, 404);
    fake->log.clear();
    ASSERT_EQ(post("/play?from=queue&id=a").body, QByteArray(R"({"ok":true})"));
    EXPECT_TRUE(fake->log.contains(QStringLiteral("seek 0 @0"))) << fake->log.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(post("/play?id=nope").status, 404);
    EXPECT_EQ(post("/play?from=playlist:none&id=a").status, 404);
    ASSERT_EQ(post("/play?from=playlist:" + list.id.toUtf8() + "&id=local_7").status, 200);
    EXPECT_EQ(service->queue().size(), 3);
    // Shuffle ignores the id.
    ASSERT_EQ(post("/play?shuffle=1&id=nope").status, 200);
    EXPECT_TRUE(QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("local_7")})
                    .contains(service->currentSong()->id));
}

TEST_F(MinecraftBridgeTest, ControlCommandsThePlayer)
{
    startBridge();
    play(remote(QStringLiteral("c")), 100s);
    struct Case {
        QByteArray query;
        double volume;
    };
    tavix::test::await(service->setVolume(0.5));
    const Case volumes[] = {{"v=2", 1.0}, {"v=-1", 0.0}, {"v=0.25", 0.25}, {"v=nan", 0.25}, {"v=NaN", 0.25},
        {"v=inf", 0.25}, {"v=-Infinity", 0.25}, {"v=abc", 0.25}, {"", 0.25}, {"v=%200.5%20", 0.5}};
    for (const auto& c : volumes) {
        SCOPED_TRACE(c.query.constData());
        const BridgeAnswer a = post("/control?action=volume&" + c.query);
        ASSERT_EQ(a.status, 200);
        EXPECT_DOUBLE_EQ(json(a)[QStringLiteral("volume")].toDouble(), c.volume);
        EXPECT_DOUBLE_EQ(service->volume(), c.volume);
    }

    fake->log.clear();
    post("/control?action=seek&ms=-500");
    post("/control?action=seek&ms=0x10");
    post("/control?action=seek&ms=soon");
    EXPECT_EQ(
        fake->log.filter(QStringLiteral("seek")), (QStringList{QStringLiteral("seek 0"), QStringLiteral("seek 16")}));

    const QString repeatBefore = json(get("/status"))[QStringLiteral("repeat")].toString();
    const QString repeatAfter = json(post("/control?action=repeat"))[QStringLiteral("repeat")].toString();
    EXPECT_NE(repeatAfter, repeatBefore);
    EXPECT_TRUE(
        QStringList({QStringLiteral("off"), QStringLiteral("all"), QStringLiteral("one")}).contains(repeatAfter));
    EXPECT_TRUE(json(post("/control?action=shuffle"))[QStringLiteral("shuffle")].toBool());
    EXPECT_FALSE(json(post("/control?action=shuffle"))[QStringLiteral("shuffle")].toBool());
    fake->setPlaying(true);
    EXPECT_FALSE(json(post("/control?action=toggle"))[QStringLiteral("playing")].toBool());
}

// An edit the store cannot keep (a real full disk) is answered with a JSON error and a 5xx
// status, never an empty answer; the player stays at what is stored.
TEST_F(MinecraftBridgeTest, AnEditThatCannotBeStoredIsAJsonErrorAndTheStoredValueStays)
{
    startBridge();
    play(remote(QStringLiteral("c")), 100s);
    tavix::test::await(service->setVolume(0.5));
    const auto modes = [this] {
        const QJsonObject status = json(get("/status"));
        return QStringList{QString::number(status.value(QStringLiteral("volume")).toDouble()),
            status.value(QStringLiteral("shuffle")).toBool() ? QStringLiteral("shuffle") : QStringLiteral("in order"),
            status.value(QStringLiteral("repeat")).toString()};
    };
    const QStringList before = modes();
    for (const char* edit : {"/control?action=volume&v=0.9", "/control?action=shuffle", "/control?action=repeat"}) {
        SCOPED_TRACE(edit);
        BridgeAnswer answer;
        {
            const tavix::test::FullDisk full(0);
            answer = post(edit);
        }
        EXPECT_EQ(answer.status, 503);
        const QJsonObject error = json(answer);
        EXPECT_EQ(error.value(QStringLiteral("error")).toString(), QStringLiteral("not_saved"));
        EXPECT_TRUE(error.value(QStringLiteral("message")).toString().contains(QStringLiteral("cannot store")))
            << answer.body.toStdString();
        EXPECT_EQ(modes(), before);
    }
    EXPECT_DOUBLE_EQ(service->volume(), 0.5);
    EXPECT_DOUBLE_EQ(fake->volume(), 0.5);
}

TEST_F(MinecraftBridgeTest, CoversAreSquarePngsOfTheAskedSize)
{
    startBridge();
    const LocalSong song = addLocal(QStringLiteral("cov"), QStringLiteral("Cover"));
    homePictures().covers().put(song.path, pngOf(striped()));
    struct Case {
        QByteArray size;
        int side;
    };
    const Case cases[] = {{"&size=abc", 96}, {"&size=2000", 512}, {"&size=0x20", 32}, {"&size=5", 16}, {"", 96},
        {"&size=%2040%20", 40}, {"&size=-3", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.constData());
        const BridgeAnswer a = get("/cover?id=cov" + c.size);
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.header("Content-Type"), QByteArray("image/png"));
        EXPECT_EQ(a.header("Cache-Control"), QByteArray("no-store"));
        QImage image;
        ASSERT_TRUE(image.loadFromData(a.body, "PNG"));
        EXPECT_EQ(image.size(), QSize(c.side, c.side));
        // Only the centre square: no red at the corners.
        EXPECT_LT(qRed(image.pixel(0, 0)), 60);
        EXPECT_GT(qGreen(image.pixel(c.side - 1, c.side - 1)), 200);
    }

    // A miss is remembered for its key.
    EXPECT_EQ(get("/cover?id=later").status, 404);
    const LocalSong later = addLocal(QStringLiteral("later"), QStringLiteral("Later"));
    homePictures().covers().put(later.path, pngOf(striped()));
    EXPECT_EQ(get("/cover?id=later").status, 404);
    EXPECT_EQ(get("/cover?id=later&size=97").status, 200);

    // Broken picture bytes give no cover.
    const LocalSong broken = addLocal(QStringLiteral("broken"), QStringLiteral("Broken"));
    homePictures().covers().put(broken.path, QByteArray("\x89PNG\r\n\x1a\nnot really"));
    EXPECT_EQ(get("/cover?id=broken").status, 404);
}

TEST_F(MinecraftBridgeTest, RemoteCoversComeFromFetchableAddressesWithinLimits)
{
    startBridge();
    bridge->setDownloadTimeouts(1000, 300, 300);
    tavix::test::FakeHttpPeer peer;
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    peer.on("GET", QStringLiteral("/ok.png")).reply(200, pngOf(blue), "image/png");
    peer.on("GET", QStringLiteral("/missing.png")).reply(404, pngOf(blue), "image/png");
    // A good picture followed by padding: only the size cap refuses it.
    const QByteArray huge = pngOf(blue) + QByteArray(9 * 1024 * 1024, '\0');
    peer.on("GET", QStringLiteral("/huge.png")).reply(200, huge, "image/png");
    peer.on("GET", QStringLiteral("/huge-chunked.png")).reply(200, huge, "image/png").chunked(64 * 1024);
    peer.on("GET", QStringLiteral("/padded.png")).reply(200, pngOf(blue) + QByteArray(1024, '\0'), "image/png");
    peer.on("GET", QStringLiteral("/stall.png")).reply(200, pngOf(blue), "image/png").delayHead(3000);
    peer.on("GET", QStringLiteral("/stall-body.png")).reply(200, pngOf(blue), "image/png").stallAfter(10);
    peer.on("GET", QStringLiteral("/redirect.png")).reply(302).header("Location", "file:///etc/hostname");

    const SettingsService settings = homeSettings();
    const auto coverSong = [&](const QString& id, const QString& url) {
        Song s = remote(id);
        s.coverUrl = url;
        settings.collections().saveStreamedMeta(s);
    };
    struct Case {
        const char* id;
        QString url;
        int status;
    };
    const Case cases[] = {
        {"ok", peer.url(QStringLiteral("/ok.png")).toString(), 200},
        {"missing", peer.url(QStringLiteral("/missing.png")).toString(), 404},
        {"padded", peer.url(QStringLiteral("/padded.png")).toString(), 200},
        {"huge", peer.url(QStringLiteral("/huge.png")).toString(), 404},
        {"huge-chunked", peer.url(QStringLiteral("/huge-chunked.png")).toString(), 404},
        {"stall", peer.url(QStringLiteral("/stall.png")).toString(), 404},
        {"stall-body", peer.url(QStringLiteral("/stall-body.png")).toString(), 404},
        {"redirect", peer.url(QStringLiteral("/redirect.png")).toString(), 404},
        {"file", QStringLiteral("file:///etc/hostname"), 404},
        {"ftp", QStringLiteral("httpx://127.0.0.1/x.png"), 404},
    };
    for (const auto& c : cases)
        coverSong(QString::fromLatin1(c.id), c.url);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(get(QByteArray("/cover?id=") + c.id).status, c.status);
    }
    const int requests = int(peer.requests().size());
    EXPECT_EQ(get("/cover?id=missing").status, 404); // cached
    EXPECT_EQ(int(peer.requests().size()), requests);
}

TEST_F(MinecraftBridgeTest, LyricsWaitForTheDurationOfALocalSong)
{
    startBridge();
    const LocalSong song = addLocal(QStringLiteral("ly"), QStringLiteral("Sung"));
    QFile lrc(QFileInfo(song.path).dir().filePath(QStringLiteral("ly.lrc")));
    ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
    lrc.write("[00:01.00]Hello\n[00:02.50]World\n");
    lrc.close();

    EXPECT_EQ(json(get("/lyrics"))[QStringLiteral("state")].toString(), QStringLiteral("loading"));
    EXPECT_EQ(json(get("/status"))[QStringLiteral("lyrics")].toString(), QStringLiteral("none"));
    tavix::test::await(service->playLocalSongs({song}, 0));
    EXPECT_EQ(json(get("/status"))[QStringLiteral("lyrics")].toString(), QStringLiteral("loading"));
    steadyMs += 1400;
    EXPECT_EQ(json(get("/status"))[QStringLiteral("lyrics")].toString(), QStringLiteral("loading"));
    EXPECT_TRUE(json(get("/lyrics"))[QStringLiteral("id")].isNull());

    steadyMs += 200;
    ASSERT_TRUE(tavix::test::spinUntil(
        [&] { return json(get("/status"))[QStringLiteral("lyrics")].toString() == QStringLiteral("synced"); }));
    EXPECT_EQ(get("/lyrics").body,
        QByteArray(R"({"id":"ly","state":"synced","synced":true,"lines":[)"
                   R"({"t":1000,"text":"Hello"},{"t":2500,"text":"World"}]})"));
    EXPECT_TRUE(lrclib->requests().isEmpty());
}
