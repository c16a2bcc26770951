/*
 * Tests the bridge's HTTP server from outside through real loopback sockets. The cases cover which
 * Host and browser-style headers are accepted, how malformed or oversized requests are refused,
 * and how slow and surplus clients are handled under BridgeLimits. Other cases check how
 * BridgeRequestParser splits and decodes a request fed in pieces. Fixture tests start a full
 * bridge. The BridgeServer tests build a bare server around a handler coroutine, so they control
 * the size and timing of each answer. The load helpers run clients on other threads while this
 * thread's event loop serves them.
 */
#include <QCoroTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

#include "services/bridge/BridgeFixture.h"
#include "services/bridge/BridgeHttp.h"
#include "services/bridge/BridgeLoad.h"
#include "services/bridge/BridgeServer.h"

namespace {

class BridgeServerTest : public BridgeFixture {};

} // namespace

TEST_F(BridgeServerTest, OnlyLocalGameClientsAreServed)
{
    startBridge();
    struct Case {
        const char* name;
        QList<QByteArray> headers;
        int status;
    };
    const Case cases[] = {
        {"loopback address", {"Host: 127.0.0.1:47820"}, 200},
        {"localhost in capitals", {"Host: LOCALHOST:47820"}, 200},
        {"no port, lower-case name", {"host: localhost"}, 200},
        {"any origin", {"Host: 127.0.0.1:47820", "Origin: null"}, 403},
        {"own origin", {"Host: 127.0.0.1:47820", "origin: http://127.0.0.1:47820"}, 403},
        {"LAN address", {"Host: 192.168.1.20:47820"}, 403},
        {"look-alike name", {"Host: localhost.example.com:47820"}, 403},
        {"port that is no number", {"Host: localhost:http"}, 403},
        {"IPv6 loopback", {"Host: [::1]:47820"}, 403},
        {"no Host", {}, 403},
        {"two Hosts", {"Host: 127.0.0.1:47820", "Host: evil.example"}, 403},
        {"two loopback Hosts", {"Host: 127.0.0.1", "Host: localhost"}, 403},
        {"two Origins", {"Host: 127.0.0.1", "Origin: a", "Origin: b"}, 403},
        {"Sec-Fetch-Site", {"Host: 127.0.0.1", "Sec-Fetch-Site: cross-site"}, 403},
        {"Sec-Fetch-Mode", {"Host: 127.0.0.1", "sec-fetch-mode: no-cors"}, 403},
        {"Sec-Fetch-Dest", {"Host: 127.0.0.1", "SEC-FETCH-DEST: image"}, 403},
        {"Referer", {"Host: 127.0.0.1", "Referer: http://example.com/"}, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BridgeAnswer a = exchange(port, requestText("GET", "/status", c.headers));
        EXPECT_EQ(a.status, c.status);
        // Every answer, accepted or refused, announces close and a Content-Length equal to the
        // body actually read.
        EXPECT_EQ(a.header("Connection"), QByteArray("close"));
        EXPECT_EQ(a.header("Content-Length"), QByteArray::number(a.body.size()));
        if (c.status == 403) {
            EXPECT_TRUE(a.body.isEmpty());
        }
    }
}

TEST_F(BridgeServerTest, MalformedAndOversizedRequestsAreRefused)
{
    startBridge();
    // Includes its own line ending, so it can be placed straight after a request line.
    const QByteArray host = "Host: 127.0.0.1\r\n";
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
    };
    // Syntax faults get 400. A Content-Length over 64 KiB gets 413, and 65537 is one byte over. A
    // head over 16 KiB gets 431 whether or not it ever ends. Bare line feeds are accepted.
    const Case cases[] = {
        {"request line without version", "GET /status\r\n" + host + "\r\n", 400},
        {"unknown version", "GET /status HTTP/2.0\r\n" + host + "\r\n", 400},
        {"absolute target", "GET http://127.0.0.1/status HTTP/1.1\r\n" + host + "\r\n", 400},
        {"double space", "GET  /status HTTP/1.1\r\n" + host + "\r\n", 400},
        {"header without colon", "GET /status HTTP/1.1\r\n" + host + "Broken\r\n\r\n", 400},
        {"folded header", "GET /status HTTP/1.1\r\n" + host + "X-A: 1\r\n  more\r\n\r\n", 400},
        {"blank before colon", "GET /status HTTP/1.1\r\n" + host + "X-A : 1\r\n\r\n", 400},
        {"chunked body", "POST /control HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"two lengths", "POST /control HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nxx", 400},
        {"length no number", "POST /control HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400},
        {"body over 64 KiB", "POST /control HTTP/1.1\r\n" + host + "Content-Length: 65537\r\n\r\n", 413},
        {"head over 16 KiB", "GET /status HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(16 * 1024, 'a') + "\r\n\r\n",
            431},
        {"endless head", "GET /status HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(20 * 1024, 'a'), 431},
        {"bare line feeds", "GET /status HTTP/1.1\n" + host.chopped(2) + "\n\n", 200},
        {"body within limit", "POST /control HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BridgeAnswer a = exchange(port, c.raw);
        EXPECT_EQ(a.status, c.status);
        // Refusals carry no body and an explicit zero Content-Length.
        if (c.status != 200) {
            EXPECT_TRUE(a.body.isEmpty());
            EXPECT_EQ(a.header("Content-Length"), QByteArray("0"));
        }
    }
}

TEST_F(BridgeServerTest, SlowHeadsAreClosedAndConnectionsAreCapped)
{
    BridgeLimits limits;
    // The short read time closes half-sent requests quickly; a cap of three limits how many
    // clients may be sending their requests at once.
    limits.readMs = 300;
    limits.reading = 3;
    startBridge(limits);

    // Half a request, then silence: closed without an answer once the read time is over.
    auto slow = openBridge(port);
    // Only part of a head, with no blank line; once the read time is over the bridge closes, and
    // finish sees status 0.
    slow->write("GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_EQ(finish(*slow).status, 0);
    EXPECT_EQ(slow->state(), QAbstractSocket::UnconnectedState);

    // Long deadlines, so the three idle connections are held back only by the cap and never closed
    // by a timeout.
    limits.headMs = 60000;
    limits.readMs = 60000;
    limits.idleMs = 60000;
    // The old bridge is destroyed before a new one starts with the new limits.
    bridge.reset();
    startBridge(limits);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(openBridge(port));
    // Gives the server 100 ms to take the three idle connections before the fourth arrives.
    tavix::test::spinUntil([] { return false; }, 100);
    // Over the cap: the newcomer waits, connected and unanswered, while every place for a client
    // still sending its request is taken...
    auto newcomer = openBridge(port);
    ASSERT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);
    newcomer->write(requestText("GET", "/status"));
    tavix::test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(newcomer->bytesAvailable(), 0);
    // ...and is answered as soon as one frees up; nobody was closed to make room for it.
    idle[0]->write(requestText("GET", "/status"));
    EXPECT_EQ(finish(*idle[0]).status, 200);
    EXPECT_EQ(finish(*newcomer).status, 200);
    for (int i = 1; i < 3; ++i) {
        idle[size_t(i)]->write(requestText("GET", "/status"));
        EXPECT_EQ(finish(*idle[size_t(i)]).status, 200) << i;
    }
    EXPECT_EQ(get("/status").status, 200);
}

// Three hundred game clients connect at once, then send their requests: the ones beyond the
// bridge's places wait their turn, and every one is answered; none is reset.
TEST_F(BridgeServerTest, SimultaneousClientsBeyondTheCapAreAllAnswered)
{
    startBridge();
    constexpr int clients = 300;
    // Every one of the 300 must end with status 200; a client that was reset or closed without an
    // answer counts as 0.
    const std::vector<int> statuses = simultaneousStatuses(port, clients, requestText("GET", "/status"));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), clients);
}

// A client that asks for an answer and never takes it gives its place up once nothing moves, so
// the next client is answered.
TEST(BridgeServer, AnAnswerNobodyTakesGivesUpItsPlace)
{
    BridgeLimits limits;
    // One connection place, and a 300 ms limit for a connection on which nothing moves.
    limits.idleMs = 300;
    limits.connections = 1;
    BridgeServer server(
        [](BridgeRequest request) -> QCoro::Task<BridgeResponse> {
            // Far more than the system buffers between the two sockets.
            co_return BridgeResponse{200, "application/octet-stream",
                QByteArray(request.path == QStringLiteral("/big") ? 64 << 20 : 2, 'x'), {}};
        },
        limits);
    ASSERT_TRUE(server.listen(0));
    auto stuck = openBridge(server.port());
    // A 1 KiB read buffer keeps the client from draining the answer, so the server's writes stall.
    stuck->setReadBufferSize(1024);
    stuck->write(requestText("GET", "/big"));
    // Its answer has begun: the one place is taken by a client that is being answered.
    ASSERT_TRUE(tavix::test::spinUntil([&] { return stuck->bytesAvailable() > 0; }, 20000));
    // The second client gets its two bytes only after the stalled answer has given its place up.
    EXPECT_EQ(exchange(server.port(), requestText("GET", "/small"), 10000).body, QByteArray("xx"));
    // In the end both connections are closed.
    EXPECT_TRUE(tavix::test::spinUntil([&] { return server.openConnections() == 0; }, 10000));
}

// Complete requests beyond the serving places wait for one, in turn, and are all answered; no
// more than the places are handled at once.
TEST(BridgeServer, CompleteRequestsWaitForAServingPlace)
{
    BridgeLimits limits;
    limits.connections = 2;
    // handling counts the handlers running now, and most keeps the highest count seen.
    int handling = 0;
    int most = 0;
    BridgeServer server(
        [&](BridgeRequest) -> QCoro::Task<BridgeResponse> {
            most = std::max(most, ++handling);
            // Each handler pauses 50 ms, so handlers that overlap show up in the count.
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(50));
            co_await std::move(pause);
            --handling;
            co_return BridgeResponse{200, "text/plain", "ok", {}};
        },
        limits);
    ASSERT_TRUE(server.listen(0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Six complete requests are sent at once against two places.
    for (int i = 0; i < 6; ++i) {
        clients.push_back(openBridge(server.port()));
        clients.back()->write(requestText("GET", "/status"));
    }
    for (auto& client : clients)
        EXPECT_EQ(finish(*client).body, QByteArray("ok"));
    // Exactly two: the cap was reached and never exceeded.
    EXPECT_EQ(most, 2);
}

// Clients that trickle their heads and come back whenever they are closed, two and a half times
// as many as the bridge has serving places, never delay a game client's answer: they hold no
// serving place while their heads arrive.
TEST_F(BridgeServerTest, SlowClientsDoNotLockTheGameOut)
{
    startBridge();
    constexpr int probes = 20;
    // 40 slow clients alongside 20 quick probes, which are sent one after another.
    const QuickProbes found = probeBesideSlowClients(port, 40, probes, requestText("GET", "/status"));
    ASSERT_TRUE(found.slowOnesIn);
    // Every probe must succeed, and at most one may take longer than 100 ms; the times are printed
    // if either check fails.
    EXPECT_EQ(found.statuses.count(200), probes) << found.times().toStdString();
    EXPECT_GE(found.quickerThan(100), probes - 1) << found.times().toStdString();
}

TEST(BridgeRequestParser, SplitsTargetAndDecodesQuery)
{
    BridgeRequestParser parser;
    // The query uses %20, + and %3A, repeats id and has a key with no value. The Host header name
    // is in capitals, and three body bytes are followed by extra bytes.
    ASSERT_EQ(parser.feed("POST /play?id=a%20b+c&from=playlist%3Apl_1&id=second&flag HTTP/1.1\r\n"
                          "HOST: localhost\r\nContent-Length: 3\r\n\r\nabcEXTRA"),
        BridgeRequestParser::State::Complete);
    const BridgeRequest& r = parser.request();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, QStringLiteral("/play"));
    // The first id wins, with both %20 and + decoded to spaces.
    EXPECT_EQ(r.queryValue(QStringLiteral("id")), QStringLiteral("a b c"));
    EXPECT_EQ(r.queryValue(QStringLiteral("from")), QStringLiteral("playlist:pl_1"));
    // A key without = gives an empty value.
    EXPECT_EQ(r.queryValue(QStringLiteral("flag")), QString());
    // Header lookup ignores case, and the body is cut at Content-Length, leaving the extra bytes
    // out.
    EXPECT_EQ(r.header("host"), QByteArray("localhost"));
    EXPECT_EQ(r.body, "abc");
}

TEST(BridgeRequestParser, RandomChunksAndMutationsNeverBreakIt)
{
    // A valid request, used both whole and as the base for random edits.
    const QByteArray valid = "POST /control?action=seek&ms=0x10 HTTP/1.1\r\nHost: 127.0.0.1:47820\r\n"
                             "User-Agent: game\r\nContent-Length: 4\r\n\r\nbody";
    BridgeRequestParser reference;
    ASSERT_EQ(reference.feed(valid), BridgeRequestParser::State::Complete);
    // A fixed seed, so every run sees the same chunks and edits.
    QRandomGenerator random(20261215);
    BridgeLimits small;
    small.headBytes = 256;
    // With the body limit at 64, a mutated Content-Length can easily pass it.
    small.bodyBytes = 64;
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = valid;
        // Odd rounds mutate the input; even rounds feed the valid text unchanged, only split
        // differently.
        const bool mutate = round % 2 == 1;
        if (mutate) {
            // One to six edits, each inserting, removing or replacing one random byte at a random
            // place.
            const int edits = 1 + int(random.bounded(6));
            for (int e = 0; e < edits; ++e) {
                const int at = int(random.bounded(input.size() + 1));
                switch (random.bounded(3)) {
                case 0: input.insert(at, char(random.bounded(256))); break;
                case 1:
                    if (at < input.size())
                        input.remove(at, 1);
                    break;
                default:
                    if (at < input.size())
                        input[at] = char(random.bounded(256));
                    break;
                }
            }
        }
        BridgeRequestParser parser(small);
        BridgeRequestParser::State state = BridgeRequestParser::State::NeedMore;
        // Feeds chunks of 1 to 17 bytes until the parser stops asking for more or the input runs
        // out.
        for (qsizetype at = 0; at < input.size() && state == BridgeRequestParser::State::NeedMore;) {
            const qsizetype n = 1 + random.bounded(17);
            state = parser.feed(input.mid(at, n));
            at += n;
        }
        // Unmutated input must complete with the same body, query and headers as when it was fed
        // whole.
        if (!mutate) {
            ASSERT_EQ(state, BridgeRequestParser::State::Complete);
            EXPECT_EQ(parser.request().body, reference.request().body);
            EXPECT_EQ(parser.request().query, reference.request().query);
            EXPECT_EQ(parser.request().headers, reference.request().headers);
        } else if (state == BridgeRequestParser::State::Failed) {
            EXPECT_TRUE(
                parser.failureStatus() == 400 || parser.failureStatus() == 413 || parser.failureStatus() == 431);
        } else if (state == BridgeRequestParser::State::Complete) {
            EXPECT_LE(parser.request().body.size(), small.bodyBytes);
        }
    }
}
