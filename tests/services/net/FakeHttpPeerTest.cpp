/*
 * Exercises the fake HTTP peer that other tests talk to: routing by method, path, prefix or
 * predicate, the request log, reply sequences, kept-alive and closed connections, delayed heads,
 * stalled and dropped bodies, chunked bodies and uploads, byte ranges and pipelined requests. The
 * fixture sends each request with a real network access manager through a coroutine and gathers
 * the outcome into a Fetched value, so each test asserts on status, error, body and headers
 * together. One test bypasses the manager and writes raw HTTP over a TCP socket to control exactly
 * what reaches the peer.
 */
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "support/Await.h"

using namespace tavix::test;

namespace {

struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body; // everything the client received, also before an error
    // Keyed by lowercased header name, so lookups need not match the peer's casing.
    QHash<QByteArray, QByteArray> headers;
};

class FakeHttpPeerTest : public ::testing::Test {
protected:
    QCoro::Task<Fetched> fetchTask(QNetworkRequest request, QByteArray verb, QByteArray body)
    {
        // HEAD goes through head(); every other verb, GET and POST included, is sent as a custom
        // request with the given body.
        QPointer<QNetworkReply> reply = verb == "HEAD" ? nam.head(request) : nam.sendCustomRequest(request, verb, body);
        // Shared with the slot below, which runs while this coroutine is suspended, so the bytes
        // live on the heap.
        auto received = std::make_shared<QByteArray>();
        // Reading each piece as it arrives keeps bytes received before a timeout or a dropped
        // connection, which the stall and drop tests compare. The reply is the connection's
        // context, so the slot goes away with it.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
            [reply = reply.data(), received] { received->append(reply->readAll()); });
        auto answer = qCoro(reply.data());
        auto finishing = answer.waitForFinished();
        co_await std::move(finishing);
        Fetched fetched;
        // Whatever arrived after the last readyRead is read only while the reply is still open.
        if (reply->isOpen())
            received->append(reply->readAll());
        fetched.body = *received;
        fetched.error = reply->error();
        // A reply without an HTTP status, such as one cancelled before its head arrived, yields 0
        // here.
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            fetched.headers.insert(name.toLower(), value);
        // The reply belongs to the manager, so it is released through the event loop rather than
        // deleted at once.
        reply->deleteLater();
        co_return fetched;
    }

    Fetched fetch(const QString& pathAndQuery, int transferTimeoutMs = 0, QByteArray verb = "GET", QByteArray body = {},
        HeaderList headers = {})
    {
        QNetworkRequest request(peer.url(pathAndQuery));
        // Zero leaves the request without a transfer timeout of its own.
        if (transferTimeoutMs > 0)
            request.setTransferTimeout(transferTimeoutMs);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // await hands back the Fetched that the coroutine produces.
        return await(fetchTask(request, verb, body));
    }

    FakeHttpPeer peer;
    QNetworkAccessManager nam;
};

TEST_F(FakeHttpPeerTest, RoutesByMethodAndPathAndLogsEveryRequest)
{
    // Routes: an exact method and path pair for POST and for GET, a prefix matched for any method,
    // and a predicate that catches any request carrying an echo query item.
    peer.on("POST", QStringLiteral("/api/songs")).replyJson(201, QJsonObject{{QStringLiteral("ok"), true}});
    peer.on("GET", QStringLiteral("/api/songs")).reply(200, "list", "text/plain");
    peer.onPrefix("*", QStringLiteral("/covers/")).reply(200, "cover");
    peer.onMatch([](const PeerRequest& request) { return request.hasQueryItem(QStringLiteral("echo")); })
        .handle([](const PeerRequest& request) {
            return PeerReply::with(200, request.formItem(QStringLiteral("echo")).toUtf8() + "|" + request.body);
        });

    // The query mixes a plus meant as a space, an encoded plus and a flag without a value; the log
    // checks below decode it.
    const Fetched posted = fetch(QStringLiteral("/api/songs?q=a+b%2Bc&flag"), 0, "POST", "{\"x\":1}",
        {{"X-Tavix-Test", "yes"}, {"Content-Type", "application/json"}});
    EXPECT_EQ(posted.error, QNetworkReply::NoError);
    EXPECT_EQ(posted.status, 201);
    EXPECT_EQ(posted.body, "{\"ok\":true}");
    EXPECT_EQ(posted.headers.value("content-type"), "application/json");

    EXPECT_EQ(fetch(QStringLiteral("/api/songs")).body, "list");
    EXPECT_EQ(fetch(QStringLiteral("/covers/a%20b.jpg"), 0, "HEAD").status, 200);
    EXPECT_EQ(fetch(QStringLiteral("/anything?echo=hi+there"), 0, "PUT", "payload").body, "hi there|payload");
    // No route covers DELETE on this path, so the peer answers 404, which the client reports as
    // ContentNotFoundError.
    const Fetched missing = fetch(QStringLiteral("/api/songs"), 0, "DELETE");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error, QNetworkReply::ContentNotFoundError);

    // The unmatched DELETE is logged too, so all five requests are counted and three of them
    // target the songs path.
    ASSERT_EQ(peer.requestCount(), 5);
    const PeerRequest& first = peer.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, QStringLiteral("/api/songs"));
    // target keeps the request line's raw encoding, while formItem decodes it: a+b%2Bc becomes "a
    // b+c".
    EXPECT_EQ(first.target, "/api/songs?q=a+b%2Bc&flag");
    EXPECT_EQ(first.formItem(QStringLiteral("q")), QStringLiteral("a b+c"));
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("flag")));
    EXPECT_FALSE(first.hasQueryItem(QStringLiteral("other")));
    // Header lookups ignore case in both directions.
    EXPECT_EQ(first.header("x-tavix-test"), "yes");
    EXPECT_EQ(first.header("CONTENT-TYPE"), "application/json");
    EXPECT_EQ(first.body, "{\"x\":1}");
    // path holds the percent-encoded space decoded.
    EXPECT_EQ(peer.requests().at(2).path, QStringLiteral("/covers/a b.jpg"));
    EXPECT_EQ(peer.requests().at(2).method, "HEAD");
    EXPECT_EQ(peer.requestsTo(QStringLiteral("/api/songs")).size(), 3);
}

TEST_F(FakeHttpPeerTest, LaterRoutesWinAndSequencesRepeatTheirLastStep)
{
    peer.on("GET", QStringLiteral("/api/search")).reply(200, "old");
    // The second route for the same method and path shadows the first. Its sequence supplies
    // statuses only, so each step keeps the route's body "found".
    PeerRoute& search =
        peer.on("GET", QStringLiteral("/api/search")).reply(200, "found").replySequence({503, 429, 200});
    peer.on("GET", QStringLiteral("/api/steps"))
        .replySequence({PeerReply::with(500, "first"), PeerReply::json(200, QJsonArray{1, 2})});

    QList<int> statuses;
    QList<QByteArray> bodies;
    for (int i = 0; i < 4; ++i) {
        const Fetched fetched = fetch(QStringLiteral("/api/search"));
        statuses.append(fetched.status);
        bodies.append(fetched.body);
    }
    // Three steps over four requests: the last step, 200, repeats.
    EXPECT_EQ(statuses, (QList<int>{503, 429, 200, 200}));
    EXPECT_EQ(bodies.last(), "found");
    // hits counts every request the route answered, across all sequence steps.
    EXPECT_EQ(search.hits(), 4);

    EXPECT_EQ(fetch(QStringLiteral("/api/steps")).body, "first");
    EXPECT_EQ(fetch(QStringLiteral("/api/steps")).body, "[1,2]");
    // The third request repeats the last full reply of the sequence.
    EXPECT_EQ(fetch(QStringLiteral("/api/steps")).status, 200);
}

TEST_F(FakeHttpPeerTest, KeepsConnectionsAliveForTheClient)
{
    peer.on("GET", QStringLiteral("/a")).reply(200, "a");
    peer.on("GET", QStringLiteral("/bye")).reply(200, "bye").closeConnection();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(fetch(QStringLiteral("/a")).body, "a");
    // All three requests reused one accepted connection.
    EXPECT_EQ(peer.connectionsAccepted(), 1);

    // closeConnection makes the peer hang up after this reply, so the next request needs a second
    // connection, and the request's connection number counts accepted connections.
    EXPECT_EQ(fetch(QStringLiteral("/bye")).body, "bye");
    EXPECT_EQ(fetch(QStringLiteral("/a")).body, "a");
    EXPECT_EQ(peer.connectionsAccepted(), 2);
    EXPECT_EQ(peer.requests().last().connection, 2);
}

TEST_F(FakeHttpPeerTest, DelayedHeadTripsTheClientsTransferTimeout)
{
    peer.on("GET", QStringLiteral("/slow")).reply(200, "late").delayHead(3000);
    peer.on("GET", QStringLiteral("/brief")).reply(200, "soon").delayHead(50);

    // The 200 ms transfer timeout fires long before the 3000 ms head delay ends, so the client
    // cancels with no status and no body.
    const Fetched slow = fetch(QStringLiteral("/slow"), 200);
    EXPECT_EQ(slow.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(slow.status, 0);
    EXPECT_TRUE(slow.body.isEmpty());

    // A 50 ms delay stays well inside a 5000 ms timeout.
    const Fetched brief = fetch(QStringLiteral("/brief"), 5000);
    EXPECT_EQ(brief.error, QNetworkReply::NoError);
    EXPECT_EQ(brief.body, "soon");
}

TEST_F(FakeHttpPeerTest, StalledBodyKeepsTheConnectionOpenUntilTheClientGivesUp)
{
    // The head and the first four body bytes are sent; then the peer sends nothing more.
    peer.on("GET", QStringLiteral("/stall")).reply(200, "0123456789").stallAfter(4);

    const Fetched stalled = fetch(QStringLiteral("/stall"), 300);
    // A timeout rather than a closed connection: the peer went silent, it did not hang up.
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);
    // The head did arrive, so the status is known although the body is incomplete.
    EXPECT_EQ(stalled.status, 200);
    EXPECT_EQ(stalled.body, "0123");
}

TEST_F(FakeHttpPeerTest, ConnectionDroppedMidBodyIsAnErrorForTheClient)
{
    const QByteArray content = "0123456789abcdefghij";
    // One route drops the connection partway through a plain body and another partway through a
    // chunked body of 4-byte chunks; a third checks that the peer still serves afterwards.
    peer.on("GET", QStringLiteral("/drop")).reply(200, content).dropAfter(5);
    peer.on("GET", QStringLiteral("/drop-chunked")).reply(200, content).chunked(4).dropAfter(12);
    peer.on("GET", QStringLiteral("/after")).reply(200, "fine");

    const Fetched dropped = fetch(QStringLiteral("/drop"), 5000);
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    // Only a prefix of the content can have arrived, and less than all of it.
    EXPECT_TRUE(content.startsWith(dropped.body)) << dropped.body.constData();
    EXPECT_LT(dropped.body.size(), content.size());

    // Qt 6.4 now and then finishes a chunked reply cut short like this without an error, so
    // only the truncation is checked here; clients must check completeness themselves.
    const Fetched droppedChunks = fetch(QStringLiteral("/drop-chunked"), 5000);
    EXPECT_TRUE(content.startsWith(droppedChunks.body)) << droppedChunks.body.constData();
    // At most one 4-byte chunk reaches the client before the drop.
    EXPECT_LE(droppedChunks.body.size(), 4);

    EXPECT_EQ(fetch(QStringLiteral("/after")).body, "fine");
}

TEST_F(FakeHttpPeerTest, ChunkedBodyArrivesWhole)
{
    QByteArray content;
    // Builds "0,1,2,...,99," so the 7-byte chunks split numbers at arbitrary points.
    for (int i = 0; i < 100; ++i)
        content += QByteArray::number(i) + ',';
    peer.on("GET", QStringLiteral("/chunked")).reply(200, content, "text/csv").chunked(7);
    // An empty body sent chunked must still finish without an error.
    peer.on("GET", QStringLiteral("/chunked-empty")).reply(200, "").chunked();

    const Fetched fetched = fetch(QStringLiteral("/chunked"));
    EXPECT_EQ(fetched.error, QNetworkReply::NoError);
    EXPECT_EQ(fetched.body, content);
    EXPECT_EQ(fetched.headers.value("transfer-encoding"), "chunked");
    EXPECT_FALSE(fetched.headers.contains("content-length"));

    const Fetched empty = fetch(QStringLiteral("/chunked-empty"));
    EXPECT_EQ(empty.error, QNetworkReply::NoError);
    EXPECT_TRUE(empty.body.isEmpty());
}

TEST_F(FakeHttpPeerTest, ServesByteRanges)
{
    peer.on("GET", QStringLiteral("/audio")).serveBytes("0123456789", "audio/mpeg");
    struct Case {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    const QList<Case> cases = {
        {"", 200, "0123456789", ""},
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
        {"bytes=6-", 206, "6789", "bytes 6-9/10"},
        {"bytes=8-20", 206, "89", "bytes 8-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=5-2", 200, "0123456789", ""},
        {"bytes=0-1,4-5", 200, "0123456789", ""},
    };
    for (const Case& c : cases) {
        HeaderList headers;
        if (!c.range.isEmpty())
            headers.append({"Range", c.range});
        const Fetched fetched = fetch(QStringLiteral("/audio"), 0, "GET", {}, headers);
        EXPECT_EQ(fetched.status, c.status) << c.range.constData();
        EXPECT_EQ(fetched.body, c.body) << c.range.constData();
        EXPECT_EQ(fetched.headers.value("content-range"), c.contentRange) << c.range.constData();
        // Every reply except the 416 advertises byte ranges.
        EXPECT_EQ(fetched.headers.value("accept-ranges"), c.status == 416 ? "" : "bytes");
    }
}

TEST_F(FakeHttpPeerTest, WaitsUntilRequestsArrive)
{
    peer.on("*", QStringLiteral("/ping")).reply(204);
    QList<QNetworkReply*> replies;
    // The three requests are left in flight rather than awaited, so waitForRequests has something
    // to wait for.
    for (int i = 0; i < 3; ++i)
        replies.append(nam.get(QNetworkRequest(peer.url(QStringLiteral("/ping?n=") + QString::number(i)))));
    EXPECT_TRUE(peer.waitForRequests(3));
    // Only three requests were sent, so waiting for a fourth gives up after the short wait and
    // returns false.
    EXPECT_FALSE(peer.waitForRequests(4, 100));
    QStringList seen;
    for (const PeerRequest& request : peer.requests())
        seen.append(request.formItem(QStringLiteral("n")));
    // The requests run concurrently and may reach the peer in any order, so the values are sorted
    // before comparing.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    // Requests reaching the peer does not mean the replies have finished, so the client side is
    // polled separately.
    EXPECT_TRUE(spinUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); }));
    for (QNetworkReply* reply : replies) {
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        reply->deleteLater();
    }
}

TEST_F(FakeHttpPeerTest, AnswersPipelinedRequestsInOrderAndReadsChunkedUploads)
{
    // The upload handler echoes the decoded body, and the first GET is delayed, so a peer
    // answering out of order would send its reply after the others.
    peer.on("POST", QStringLiteral("/upload")).handle([](const PeerRequest& request) {
        return PeerReply::with(200, "got " + request.body);
    });
    peer.on("GET", QStringLiteral("/first")).reply(200, "one").delayHead(50);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // Three requests written at once on one connection: a delayed GET, a chunked POST whose second
    // chunk carries an extension, and an HTTP/1.0 GET for an unrouted path.
    socket.write("GET /first HTTP/1.1\r\nHost: x\r\n\r\n"
                 "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"
                 "GET /missing HTTP/1.0\r\n\r\n");
    QByteArray received;
    // The last request is HTTP/1.0 without keep-alive, so the peer closes after answering it.
    ASSERT_TRUE(spinUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    })) << received.constData();
    // Bytes that arrived together with the close are read after the loop ends.
    received += socket.readAll();

    // Each answer is found by its body after a blank line, or by the status line for the 404, and
    // their positions show the answers came in request order.
    const qsizetype one = received.indexOf("\r\n\r\none");
    const qsizetype got = received.indexOf("\r\n\r\ngot abcde");
    const qsizetype missing = received.indexOf("HTTP/1.1 404 Not Found");
    EXPECT_TRUE(one > 0 && got > one && missing > got) << received.constData();
    ASSERT_EQ(peer.requestCount(), 3);
    // The chunk extension is dropped and the chunks are joined into the body.
    EXPECT_EQ(peer.requests().at(1).body, "abcde");
    EXPECT_EQ(peer.connectionsAccepted(), 1);
}

} // namespace
