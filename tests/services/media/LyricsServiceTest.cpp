/*
 * Tests the lyrics service end to end against a fake search server in a temporary home. It covers
 * sidecar files and tags first, then online search with its disk and memory caches, retry rules, a
 * size cap on answers, timeouts, concurrent lookups that share one search, and a lookup that
 * outlives its service. Songs come from two builders: a remote one whose stream address is not a
 * file, and a local one whose addresses name a file in the home. The fixture reads and writes the
 * JSON cache file the service keeps for each song id.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include "fakes/FakeLrclib.h"
#include "services/media/LyricsService.h"
#include "support/Await.h"
#include "support/AudioFiles.h"
#include "support/TempHome.h"

using namespace std::chrono;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::FakeLrclib;

namespace {

Song remoteSong(const QString& id = QStringLiteral("srv1"))
{
    Song s;
    s.id = id;
    s.title = QStringLiteral("Song");
    s.artist = QStringLiteral("Artist");
    // The stream address is not a local path, so no sidecar or tag is found and these lookups go
    // to the search.
    s.streamUrl = QStringLiteral("http://127.0.0.1:9/stream/") + id;
    return s;
}

Song localSong(const QString& path)
{
    Song s;
    s.id = QStringLiteral("local_") + QFileInfo(path).fileName();
    s.title = QStringLiteral("Song");
    s.artist = QStringLiteral("Artist");
    s.streamUrl = path;
    // Both addresses name the file, and the id comes from the file name, so each file gets its own
    // cache entry.
    s.downloadUrl = path;
    return s;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Fails if the open fails or if fewer bytes are written than given.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString firstText(const std::optional<Lyrics>& lyrics)
{
    // Gives an empty string when there are no lyrics or no lines.
    return lyrics && !lyrics->lines().isEmpty() ? lyrics->lines().first().text : QString();
}

// The first limit bounds the wait for an answer, as the timeout test shows by lowering it to 200
// ms.
const LyricsLimits shortLimits{milliseconds(3000), milliseconds(50)};

class LyricsServiceTest : public tavix::test::TempHomeTest {
protected:
    QJsonObject cacheEntry(const Song& song)
    {
        // A missing or unreadable cache file gives an empty object, so later value() lookups
        // return defaults.
        QFile f(LyricsService::cacheFilePath(song.id));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    void writeCache(const Song& song, const QByteArray& json)
    {
        ASSERT_TRUE(writeFile(LyricsService::cacheFilePath(song.id), json));
    }

    FakeLrclib lrclib;
    LyricsService service{shortLimits};
};

TEST(LyricsSidecar, ReplacesOnlyTheFileNameExtension)
{
    // Only a dot in the file name itself marks an extension. Dots in folder names and a leading
    // dot do not count, and backslash paths are handled the same way.
    EXPECT_EQ(LyricsService::sidecarPath(QStringLiteral("/m/song.flac")), QStringLiteral("/m/song.lrc"));
    EXPECT_EQ(LyricsService::sidecarPath(QStringLiteral("/my.music/song")), QStringLiteral("/my.music/song.lrc"));
    EXPECT_EQ(LyricsService::sidecarPath(QStringLiteral("/m/.hidden")), QStringLiteral("/m/.hidden.lrc"));
    EXPECT_EQ(LyricsService::sidecarPath(QStringLiteral("/m/a.b.mp3")), QStringLiteral("/m/a.b.lrc"));
    EXPECT_EQ(
        LyricsService::sidecarPath(QStringLiteral("C:\\My.Music\\track")), QStringLiteral("C:\\My.Music\\track.lrc"));
    EXPECT_EQ(LyricsService::sidecarPath(QStringLiteral("noext")), QStringLiteral("noext.lrc"));
}

TEST_F(LyricsServiceTest, SidecarFileBesideTheAudioFileComesFirst)
{
    const QString audio = homeFile(QStringLiteral("my.music/track"));
    ASSERT_TRUE(writeFile(audio, "not audio"));
    // The sidecar wins even though the audio file is not real audio, and it leads to neither a
    // search nor a cache file.
    ASSERT_TRUE(writeFile(homeFile(QStringLiteral("my.music/track.lrc")), "[00:01.00]From the file"));
    const auto lyrics = await(service.forSong(localSong(audio)));
    ASSERT_TRUE(lyrics);
    EXPECT_TRUE(lyrics->synced());
    EXPECT_EQ(firstText(lyrics), QStringLiteral("From the file"));
    EXPECT_EQ(lrclib.peer().requestCount(), 0);
    EXPECT_FALSE(QFile::exists(LyricsService::cacheFilePath(localSong(audio).id)));
}

TEST_F(LyricsServiceTest, LyricsFromTheTagsOfEachFormat)
{
    for (const QString& ext :
        {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("ogg")}) {
        const QString audio = homeFile(QStringLiteral("tags/tone.") + ext);
        QDir().mkpath(homeFile(QStringLiteral("tags")));
        ASSERT_TRUE(AudioFiles::writeTone(audio, 0.3)) << ext.toStdString();
        // Only the first line of the embedded text is compared; the second line makes sure lines
        // are split.
        ASSERT_TRUE(AudioFiles::embedLyrics(audio, QStringLiteral("Tagged ") + ext + QStringLiteral("\nsecond")))
            << ext.toStdString();
        const auto lyrics = await(service.forSong(localSong(audio)));
        EXPECT_EQ(firstText(lyrics), QStringLiteral("Tagged ") + ext) << ext.toStdString();
    }
    EXPECT_EQ(lrclib.peer().requestCount(), 0);
}

TEST_F(LyricsServiceTest, SidecarThatIsNotUtf8FallsThroughToTheSearch)
{
    const QString audio = homeFile(QStringLiteral("m/track.mp3"));
    ASSERT_TRUE(writeFile(audio, "x"));
    // The sidecar starts with bytes that are not valid UTF-8, so it is rejected and the search
    // answer is used.
    ASSERT_TRUE(writeFile(homeFile(QStringLiteral("m/track.lrc")), "\xff\xfe[00:01]bad"));
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(std::nullopt, QStringLiteral("Online words"))});
    EXPECT_EQ(firstText(await(service.forSong(localSong(audio)))), QStringLiteral("Online words"));
}

TEST_F(LyricsServiceTest, OnlineResultIsCachedInMemoryAndOnDisk)
{
    const Song song = remoteSong();
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(QStringLiteral("[00:02]Sung"), QStringLiteral("Sung"))});
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(firstText(await(service.forSong(song))), QStringLiteral("Sung"));
    ASSERT_EQ(lrclib.searches().size(), 1);
    const auto request = lrclib.peer().lastRequest();
    // Each request carries the app's user agent, and the first query sends the track and artist
    // fields.
    EXPECT_EQ(request.header("User-Agent"), "Tavix Music (https://tavixmusic.app)");
    EXPECT_EQ(request.rawQuery, "track_name=Song&artist_name=Artist");

    QFile file(LyricsService::cacheFilePath(song.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The entry starts with version 2 and a millisecond time stamp and ends with the synced text.
    // Its file name is 40 hex digits.
    EXPECT_TRUE(text.startsWith("{\"v\":2,\"at\":")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(",\"lyrics\":\"[00:02]Sung\"}")) << text.toStdString();
    EXPECT_GE(cacheEntry(song).value(QStringLiteral("at")).toDouble(), double(before));
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{40}\\.json$"))));

    // Same run: memory. Next run: the cache file, whatever its age.
    EXPECT_EQ(firstText(await(service.forSong(song))), QStringLiteral("Sung"));
    LyricsService nextRun(shortLimits);
    // A stamp of zero is as old as a stamp can be, yet an entry holding lyrics is still used.
    writeCache(song, R"({"v":2,"at":0,"lyrics":"[00:03]Old but kept"})");
    EXPECT_EQ(firstText(await(nextRun.forSong(song))), QStringLiteral("Old but kept"));
    EXPECT_EQ(lrclib.searches().size(), 1);
}

TEST_F(LyricsServiceTest, EmptyCacheEntriesExpire)
{
    const qint64 day = 86400LL * 1000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Case {
        QByteArray json;
        bool searches;
    };
    // An entry without lyrics stops the search when it is two days old but not when it is four. A
    // wrong or missing version, broken JSON or a version given as text all force a new search.
    const Case cases[] = {
        {"{\"v\":2,\"at\":" + QByteArray::number(now - 2 * day) + ",\"lyrics\":null}", false},
        {"{\"v\":2,\"at\":" + QByteArray::number(now - 2 * day) + "}", false},
        {"{\"v\":2,\"at\":" + QByteArray::number(now - 4 * day) + ",\"lyrics\":null}", true},
        {"{\"v\":1,\"at\":" + QByteArray::number(now) + ",\"lyrics\":null}", true},
        {"{\"at\":" + QByteArray::number(now) + ",\"lyrics\":null}", true},
        {"not json", true},
        {"{\"v\":\"2\",\"lyrics\":null}", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const Song song = remoteSong(QStringLiteral("case%1").arg(n++));
        writeCache(song, c.json);
        const auto before = lrclib.searches().size();
        // Every case ends without lyrics, whether or not a search ran.
        EXPECT_FALSE(await(service.forSong(song))) << c.json.toStdString();
        EXPECT_EQ(lrclib.searches().size() > before, c.searches) << c.json.toStdString();
        if (c.searches) { // a new search writes a fresh entry without lyrics
            EXPECT_EQ(cacheEntry(song).value(QStringLiteral("v")).toInt(), 2);
        }
    }
}

TEST_F(LyricsServiceTest, QueryOrderWithToleranceAndTheWideRetry)
{
    const Song song = remoteSong();
    // 240 s against a 200 s song: too far for every query, taken by the 45 s retry of the first.
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(QStringLiteral("[00:01]Wide"), QStringLiteral(""), 240)});
    lrclib.answer(FakeLrclib::text(QStringLiteral("Song")),
        {FakeLrclib::entry(QStringLiteral("[00:01]Last"), QStringLiteral(""), 210)});
    EXPECT_EQ(firstText(await(service.forSong(song, seconds(200)))), QStringLiteral("Wide"));
    // The order is track with artist, free text with artist, free text alone, then the wide retry
    // of the first query. The free-text answer 10 seconds off was not taken, so the tolerance used
    // here is tighter than 10 seconds.
    EXPECT_EQ(lrclib.searches(),
        (QList<FakeLrclib::Params>{FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
            FakeLrclib::text(QStringLiteral("Artist Song")), FakeLrclib::text(QStringLiteral("Song")),
            FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist"))}));
}

TEST_F(LyricsServiceTest, RetriesOnceAfterAServerError)
{
    // A single 503 before success: the same query is retried once, which makes two searches.
    lrclib.failWith({503});
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(std::nullopt, QStringLiteral("After retry"))});
    EXPECT_EQ(firstText(await(service.forSong(remoteSong()))), QStringLiteral("After retry"));
    EXPECT_EQ(lrclib.searches().size(), 2);

    // Two server errors in a row: the retry fails as well, and the error names the second status.
    lrclib.failWith({500, 502});
    try {
        await(service.search(LyricsQuery::freeText(QStringLiteral("x"))));
        FAIL() << "no error";
    } catch (const LyricsHttpError& e) {
        EXPECT_STREQ(e.what(), "lrclib 502");
    }
}

// An answer past the cap fails the search as it streams in, announced or not, and the rest of it
// is never taken.
TEST_F(LyricsServiceTest, AnAnswerPastItsByteCapFailsTheSearchWhileItStreams)
{
    // The stream exceeds the cap by four times the slack, so a search that read it all would break
    // the bound checked below.
    const qint64 total = LyricsService::maxAnswerBytes + 4 * tavix::test::socketSlackBytes;
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "streamed without a length");
        tavix::test::PeerReply reply = tavix::test::PeerReply::stream(total);
        if (announced)
            reply.header("Content-Length", QByteArray::number(total));
        lrclib.peer().on("GET", QStringLiteral("/api/search")).reply(reply);
        const qint64 before = lrclib.peer().streamedBytes();
        try {
            await(service.search(LyricsQuery::freeText(QStringLiteral("x"))));
            ADD_FAILURE() << "no error";
        } catch (const LyricsHttpError& e) {
            EXPECT_TRUE(QByteArray(e.what()).contains("larger than")) << e.what();
        }
        // An announced length is refused from its header, so at most the slack arrives; without
        // one, reading stops near the cap.
        EXPECT_LE(lrclib.peer().streamedBytes() - before,
            (announced ? 0 : LyricsService::maxAnswerBytes) + tavix::test::socketSlackBytes);
    }
}

TEST_F(LyricsServiceTest, ClientErrorEndsTheLookupWithoutCaching)
{
    // A 404 is not retried and ends the whole lookup, so the later free-text query is never sent.
    lrclib.failWith({404});
    lrclib.answer(
        FakeLrclib::text(QStringLiteral("Song")), {FakeLrclib::entry(std::nullopt, QStringLiteral("never reached"))});
    const Song song = remoteSong();
    EXPECT_FALSE(await(service.forSong(song)));
    EXPECT_EQ(lrclib.searches().size(), 1);
    EXPECT_FALSE(QFile::exists(LyricsService::cacheFilePath(song.id)));
    // The run remembers the failure; no second search.
    EXPECT_FALSE(await(service.forSong(song)));
    EXPECT_EQ(lrclib.searches().size(), 1);

    lrclib.failWith({404});
    try {
        await(service.search(LyricsQuery::freeText(QStringLiteral("x"))));
        FAIL() << "no error";
    } catch (const LyricsHttpError& e) {
        EXPECT_STREQ(e.what(), "lrclib 404");
    }
}

TEST_F(LyricsServiceTest, AnswerThatIsJsonButNoArrayCountsAsNoResults)
{
    // Valid JSON that is not an array is an empty result, not a failure; broken JSON fails.
    for (const QByteArray& body : {QByteArray("null"), QByteArray("\"busy\""), QByteArray("7"), QByteArray("{}")}) {
        // Each non-array body must give an empty result, not an error.
        lrclib.peer().on("GET", QStringLiteral("/api/search")).reply(200, body, "application/json");
        EXPECT_TRUE(await(service.search(LyricsQuery::freeText(QStringLiteral("x")))).isEmpty()) << body.constData();
    }
    lrclib.peer().on("GET", QStringLiteral("/api/search")).reply(200, "[{\"plainLyrics\": ", "application/json");
    EXPECT_THROW(await(service.search(LyricsQuery::freeText(QStringLiteral("x")))), LyricsHttpError);
}

TEST_F(LyricsServiceTest, SlowAnswerTimesOutWithoutRetry)
{
    // A 200 ms answer limit against a 3 s server delay gives one search, no retry and nothing
    // cached.
    LyricsService impatient(LyricsLimits{milliseconds(200), milliseconds(50)});
    lrclib.delay(3000);
    const Song song = remoteSong();
    EXPECT_FALSE(await(impatient.forSong(song)));
    EXPECT_EQ(lrclib.searches().size(), 1);
    EXPECT_FALSE(QFile::exists(LyricsService::cacheFilePath(song.id)));
}

TEST_F(LyricsServiceTest, ConcurrentCallsShareOneLookup)
{
    // The delay keeps the first lookup in flight while the second joins it, even though the second
    // passes a duration; only one search runs.
    lrclib.delay(200);
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(std::nullopt, QStringLiteral("Shared"))});
    const Song song = remoteSong();
    std::optional<Lyrics> second;
    bool secondDone = false;
    auto later = [&]() -> QCoro::Task<> {
        auto lookup = service.forSong(song, seconds(1));
        second = co_await std::move(lookup);
        secondDone = true;
    };
    auto other = later();
    EXPECT_EQ(firstText(await(service.forSong(song))), QStringLiteral("Shared"));
    ASSERT_TRUE(tavix::test::spinUntil([&] { return secondDone; }));
    EXPECT_EQ(firstText(second), QStringLiteral("Shared"));
    EXPECT_EQ(lrclib.searches().size(), 1);
}

TEST_F(LyricsServiceTest, ALookupOutlivesItsServiceOnItsOwnClient)
{
    // HTTP clients that are still there once the pending deletions are done.
    const auto clients = [] {
        // Pending deletions run first, so clients already scheduled for deletion are not counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()->findChildren<QNetworkAccessManager*>().size();
    };
    const auto before = clients();
    lrclib.delay(300);
    lrclib.answer(FakeLrclib::track(QStringLiteral("Song"), QStringLiteral("Artist")),
        {FakeLrclib::entry(std::nullopt, QStringLiteral("Late"))});
    const Song song = remoteSong();
    auto owner = std::make_unique<LyricsService>(shortLimits);
    // The lookup is taken before the service is destroyed. It must still finish, answer and write
    // its cache entry.
    auto lookup = owner->forSong(song);
    owner.reset();
    EXPECT_EQ(firstText(await(std::move(lookup))), QStringLiteral("Late"));
    EXPECT_EQ(cacheEntry(song).value(QStringLiteral("lyrics")).toString(), QStringLiteral("Late"));
    // The client goes with the last request it carried.
    EXPECT_TRUE(tavix::test::spinUntil([&] { return clients() == before; }));
}

} // namespace
