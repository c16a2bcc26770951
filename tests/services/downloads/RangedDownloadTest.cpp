/*
 * Drives RangedDownload against a FakeHttpPeer. Each test scripts the /stream route, pulls chunks
 * with `next`, then checks the delivered bytes, the Range headers the peer saw, and the retry
 * delays passed to the injected `wait`. That wait records the delays instead of sleeping. The last
 * test saves a ranged stream through DownloadService into a music-folder fixture and compares the
 * file on disk.
 */
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "services/downloads/RangedDownload.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

namespace {

// Deterministic bytes whose pattern does not repeat every 256 bytes. i=0 gives 0, but i=256 gives
// (1792 + 1) & 0xff = 1, so bytes delivered at a wrong offset do not compare equal.
QByteArray content(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

QByteArray rangeOf(const PeerRequest& request)
{
    return request.header("Range");
}

class RangedDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A head or body stall fails after 400 ms, and the expected error texts quote this figure.
        limits.headMs = 400;
        limits.idleMs = 400;
        // Returns at once after recording `ms`, so retries cost no real time and `waits` lists the
        // backoff schedule.
        limits.wait = [this](int ms) -> QCoro::Task<> {
            waits.append(ms);
            co_return;
        };
    }

    // Every byte of the stream, or the error's text in `error`. `afterChunk` sees the bytes
    // received so far after every chunk.
    QByteArray drain(qint64 total, QString* error = nullptr, std::function<void(qint64)> afterChunk = {})
    {
        // A fresh stream for each call, built with the current `limits`. Each `next` allows the
        // consumer 5 s, nullopt marks the end, and a thrown error leaves the bytes received so far
        // in `received`.
        RangedDownload stream(peer.url(QStringLiteral("/stream")).toString(), total, limits);
        QByteArray received;
        try {
            for (;;) {
                std::optional<QByteArray> chunk = await(stream.next(5000));
                if (!chunk)
                    break;
                received += *chunk;
                if (afterChunk)
                    afterChunk(received.size());
            }
        } catch (const std::exception& e) {
            if (error)
                *error = QString::fromUtf8(e.what());
        }
        return received;
    }
    QList<QByteArray> ranges() const
    {
        QList<QByteArray> list;
        for (const PeerRequest& r : peer.requests())
            list.append(rangeOf(r));
        return list;
    }

    FakeHttpPeer peer;
    QList<int> waits;
    RangedDownload::Limits limits;
};

} // namespace

TEST_F(RangedDownloadTest, NothingToFetchSendsNoRequest)
{
    peer.on("GET", QStringLiteral("/stream")).serveBytes(content(10));
    QString error;
    // A total of 0 ends the stream before any request is sent.
    EXPECT_TRUE(drain(0, &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(peer.requestCount(), 0);
}

TEST_F(RangedDownloadTest, AsksInMebibyteRangesAndDeliversEveryByteInOrder)
{
    const QByteArray source = content(2500000);
    peer.on("GET", QStringLiteral("/stream")).serveBytes(source);
    EXPECT_EQ(drain(source.size()), source);
    // The stream is fetched in 1 MiB = 1048576-byte ranges; 2500000 bytes need three, the last
    // clipped to byte 2499999. No waits means no retry happened.
    EXPECT_EQ(ranges(), (QList<QByteArray>{"bytes=0-1048575", "bytes=1048576-2097151", "bytes=2097152-2499999"}));
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(RangedDownloadTest, AServerIgnoringRangesSendsItAllInTheFirstAnswer)
{
    const QByteArray source = content(1500000);
    // The full body comes as a 200 that ignores Range; it already reaches the total, so no second
    // request follows.
    peer.on("GET", QStringLiteral("/stream")).reply(200, source);
    EXPECT_EQ(drain(source.size()), source);
    EXPECT_EQ(peer.requestCount(), 1);
}

TEST_F(RangedDownloadTest, ADroppedConnectionResumesFromTheFirstByteNotDelivered)
{
    const QByteArray source = content(1200000);
    int hits = 0;
    peer.on("GET", QStringLiteral("/stream")).handle([&](const PeerRequest& r) {
        PeerReply reply = PeerReply::ranged(r, source);
        // Only the first answer stalls, after 300000 bytes; later answers serve their range
        // normally.
        if (++hits == 1)
            reply.stallAfter(300000);
        return reply;
    });
    // The connection goes once the client holds those bytes (a drop it has not read yet makes
    // Qt resend the request on its own).
    EXPECT_EQ(drain(source.size(), nullptr,
                  [&](qint64 bytes) {
                      if (bytes == 300000)
                          peer.closeConnections();
                  }),
        source);
    const QList<QByteArray> asked = ranges();
    // 300000 + 1048576 would pass the end, so the resumed range is clipped to 1199999.
    ASSERT_TRUE(asked.contains("bytes=300000-1199999"));
    EXPECT_EQ(asked.first(), "bytes=0-1048575");
    EXPECT_EQ(asked.last(), "bytes=300000-1199999");
    // Qt reports the cut as an error or as a short answer; either way it resumes there.
    EXPECT_LE(waits.size(), 1);
    // If a retry happened at all, it waited the first 500 ms step.
    EXPECT_EQ(waits.count(500), waits.size());
}

TEST_F(RangedDownloadTest, FailuresWithoutProgressAreRetriedThreeTimesThenEndIt)
{
    struct Case {
        const char* name;
        std::function<void(PeerRoute&)> script;
        const char* error;
    };
    // Each script fails before delivering a single byte.
    const Case cases[] = {
        {"status 500", [](PeerRoute& r) { r.reply(500, "no"); }, "HTTP 500"},
        {"empty 206", [](PeerRoute& r) { r.reply(206, {}).header("Content-Range", "bytes 0-0/10"); }, "empty response"},
        {"stalled head", [](PeerRoute& r) { r.reply(206, "x").delayHead(3000); }, "no answer within 400 ms"},
        {"stalled body", [](PeerRoute& r) { r.reply(200, QByteArray(100, 'x')).stallAfter(0); }, "no data for 400 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes, logged requests and open connections are reset so that each case starts alone.
        peer.clearRoutes();
        peer.clearRequests();
        peer.closeConnections();
        waits.clear();
        c.script(peer.on("GET", QStringLiteral("/stream")));
        QString error;
        EXPECT_TRUE(drain(100, &error).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // Each consecutive failure without progress waits 500 ms longer. After the fourth failure
        // the error is thrown: one request plus three retries makes 4.
        EXPECT_EQ(waits, QList<int>({500, 1000, 1500}));
        EXPECT_EQ(peer.requestCount(), 4);
    }
}

TEST_F(RangedDownloadTest, ProgressResetsTheRetryCount)
{
    // Every answer delivers 10,000 bytes and then stalls: five answers, four failures, but
    // never two in a row without progress. (Stalls, not dropped connections: Qt may resend a
    // dropped GET by itself, and then nothing is retried here at all.)
    const QByteArray source = content(50000);
    peer.on("GET", QStringLiteral("/stream")).handle([&](const PeerRequest& r) {
        return PeerReply::ranged(r, source).stallAfter(10000);
    });
    EXPECT_EQ(drain(source.size()), source);
    // Had the count carried on, the delays would have grown and the fourth failure in a row would
    // have ended the download.
    EXPECT_EQ(waits, QList<int>({500, 500, 500, 500}));
}

TEST_F(RangedDownloadTest, RefusalsEndTheDownloadAtOnce)
{
    // These statuses throw RangedDownloadRejected, carrying the status, after a single request and
    // with no wait.
    for (const int status : {401, 403, 404, 410}) {
        peer.clearRoutes();
        peer.clearRequests();
        peer.on("GET", QStringLiteral("/stream")).reply(status);
        RangedDownload stream(peer.url(QStringLiteral("/stream")).toString(), 100, limits);
        try {
            await(stream.next(5000));
            ADD_FAILURE() << status;
        } catch (const RangedDownloadRejected& e) {
            EXPECT_EQ(e.statusCode(), status);
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("RangedDownloadRejected(HTTP %1)").arg(status));
        }
        EXPECT_EQ(peer.requestCount(), 1);
    }
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(RangedDownloadTest, AnswersFromTheWrongPlaceAreNeverDelivered)
{
    // Asked for the second range, the server answers from elsewhere once: a 206 from byte 0, a
    // 206 without Content-Range, and a 200 with the whole stream.
    const QByteArray source = content(1100000);
    int second = 0;
    peer.on("GET", QStringLiteral("/stream")).handle([&](const PeerRequest& r) {
        // Every range other than the second is served correctly.
        if (!rangeOf(r).startsWith("bytes=1048576-"))
            return PeerReply::ranged(r, source);
        switch (++second) {
        // 51424 = 1100000 - 1048576, the exact length asked for, so only the start offset is
        // wrong.
        case 1: return PeerReply::with(206, source.left(51424)).header("Content-Range", "bytes 0-51423/1100000");
        case 2: return PeerReply::with(206, source.mid(1048576));
        case 3: return PeerReply::with(200, source);
        default: return PeerReply::ranged(r, source);
        }
    });
    QString error;
    EXPECT_EQ(drain(source.size(), &error), source);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The three misplaced answers count as three failures in a row. The fourth is right, so the
    // bytes match with no error and none of the wrong bytes were appended.
    EXPECT_EQ(waits, QList<int>({500, 1000, 1500}));
}

TEST_F(RangedDownloadTest, TheConsumersIdleLimitHoldsAcrossRetries)
{
    // The backoff unit is shrunk from the 500 ms seen elsewhere to 10 ms.
    limits.retryStepMs = 10;
    peer.on("GET", QStringLiteral("/stream")).reply(206, "x").delayHead(5000);
    RangedDownload stream(peer.url(QStringLiteral("/stream")).toString(), 100, limits);
    try {
        // The consumer's 250 ms runs out before a single attempt's 400 ms head limit. The error
        // therefore names 250 ms and reports a timeout, even though retries were still left.
        await(stream.next(250));
        ADD_FAILURE();
    } catch (const NetworkError& e) {
        EXPECT_TRUE(e.timedOut());
        EXPECT_EQ(e.message(), QStringLiteral("no data for 250 ms"));
    }
    EXPECT_LT(waits.size(), 3);
}

TEST_F(RangedDownloadTest, AConsumerThatStopsClosesTheConnection)
{
    // The first answer stops sending after 400000 bytes but keeps its connection open.
    peer.on("GET", QStringLiteral("/stream")).serveBytes(content(3000000)).stallAfter(400000);
    {
        RangedDownload stream(peer.url(QStringLiteral("/stream")).toString(), 3000000, limits);
        const std::optional<QByteArray> chunk = await(stream.next(5000));
        ASSERT_TRUE(chunk);
        EXPECT_TRUE(spinUntil([&] { return peer.openConnections() == 1; }));
    }
    // Destroying the stream closes its connection, and no further request is made.
    EXPECT_TRUE(spinUntil([&] { return peer.openConnections() == 0; }));
    EXPECT_EQ(peer.requestCount(), 1);
}

namespace {
// Reuses MusicFolderTest for `chain`, `homeSettings()` and `contents()`.
class RangedSaveTest : public MusicFolderTest {};
} // namespace

TEST_F(RangedSaveTest, BytesOnDiskEqualTheSource)
{
    FakeHttpPeer peer;
    const QByteArray source = content(2200000);
    peer.on("GET", "/s").serveBytes(source);
    DownloadService downloads(chain, homeSettings());
    QList<double> progress;
    // Built with default limits; the unique_ptr keeps the stream alive for the whole save.
    const std::unique_ptr<ByteStream> stream = rangedDownload(peer.url(QStringLiteral("/s")).toString(), source.size());
    const LocalSong song = await(downloads.saveStreamToLibrary(
        *stream, source.size(), QStringLiteral("A - T.m4a"), QStringLiteral("A"), [&](double f) { progress.append(f); },
        QStringLiteral("T")));
    EXPECT_EQ(contents(song.path), source);
    EXPECT_EQ(QFileInfo(song.path).fileName(), QStringLiteral("A - T.m4a"));
    ASSERT_FALSE(progress.isEmpty());
    // The final progress report is exactly 1.0 once every byte is written.
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}
