/*
 * Drives ServerApi against FakeMusicServer, whose peer lets each test script the answer to a
 * method and path and reports the last request and the bytes it has streamed. testConnection
 * resolves to a plain bool and turns every problem into false. fetchSongs either yields the parsed
 * songs or throws NetworkError, whose kind tells connection, status, format and timeout failures
 * apart. The fixture's api has limits of 400, against the 1500 ms head delays that some cases
 * script, so those requests run out of time.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "fakes/FakeMusicServer.h"
#include "services/net/NetworkError.h"
#include "services/library/ServerApi.h"
#include "support/Await.h"
#include "support/TempHome.h"

using namespace tavix::test;

namespace {

class ServerApiTest : public TempHomeTest {
protected:
    // The fetch's error, or an empty text when it succeeded.
    NetworkError::Kind failKind(const QString& address, QString* message = nullptr)
    {
        try {
            await(api.fetchSongs(address));
        } catch (const NetworkError& e) {
            // The message is copied out only when the caller passes somewhere to put it.
            if (message)
                *message = e.message();
            return e.kind();
        }
        // A fetch that succeeds is marked as a test failure; Connection is returned only so the
        // function has a value.
        ADD_FAILURE() << "fetchSongs did not fail";
        return NetworkError::Kind::Connection;
    }

    FakeMusicServer server;
    // Limits of 400 are far shorter than the 1500 ms head delays used below, so a delayed answer
    // ends as a timeout or false.
    ServerApi api{ServerApi::Limits{400, 400}};
};

QString hostAndPort(const QString& base)
{
    return base.mid(QStringLiteral("http://").size());
}

} // namespace

TEST_F(ServerApiTest, TypedAddressWithoutSchemeReachesHealthOverPlainHttp)
{
    // Leading spaces, a missing scheme and trailing slashes are all tolerated: the request still
    // reaches exactly /api/health over plain HTTP and asks for JSON.
    EXPECT_TRUE(
        await(api.testConnection(QStringLiteral("  ") + hostAndPort(server.baseUrl()) + QStringLiteral("///"))));
    const PeerRequest request = server.peer().lastRequest();
    EXPECT_EQ(request.path, QStringLiteral("/api/health"));
    EXPECT_EQ(request.header("Accept"), "application/json");
}

TEST_F(ServerApiTest, HealthIsTrueOnlyForStatus200WithOkTrue)
{
    struct Case {
        int status;
        const char* body;
        const char* type;
        bool ok;
    };
    // Only status 200 with a JSON object whose ok is the boolean true passes. The content type is
    // ignored, so text/plain with the right body passes. The string "true", the number 1, an array
    // wrapper, an empty body, 204 and 500 do not.
    const Case cases[] = {
        {200, R"({"ok": true})", "application/json", true},
        {200, R"({"ok": true, "version": 3})", "text/plain", true},
        {200, R"({"ok": "true"})", "application/json", false},
        {200, R"({"ok": 1})", "application/json", false},
        {200, R"({"status": "ok"})", "application/json", false},
        {200, R"([{"ok": true}])", "application/json", false},
        {200, "", "application/json", false},
        {200, "ok", "text/plain", false},
        {204, "", "", false},
        {500, R"({"ok": true})", "application/json", false},
    };
    for (const Case& c : cases) {
        // Each pass replaces the scripted health answer before calling.
        server.peer().on("GET", QStringLiteral("/api/health")).reply(c.status, c.body, c.type);
        EXPECT_EQ(await(api.testConnection(server.baseUrl())), c.ok) << c.status << " " << c.body;
    }
}

TEST_F(ServerApiTest, HealthFailsPastItsLimitAndForUnreachableOrEmptyAddresses)
{
    server.peer()
        .on("GET", QStringLiteral("/api/health"))
        .replyJson(200, QJsonObject{{QStringLiteral("ok"), true}})
        .delayHead(1500);
    // A head delayed past the limit, an unreachable port, a blank address and a host with a space
    // in it all give false rather than throwing.
    EXPECT_FALSE(await(api.testConnection(server.baseUrl())));
    EXPECT_FALSE(await(api.testConnection(QStringLiteral("http://127.0.0.1:9"))));
    EXPECT_FALSE(await(api.testConnection(QStringLiteral("   "))));
    EXPECT_FALSE(await(api.testConnection(QStringLiteral("http://exa mple:3000"))));
}

TEST_F(ServerApiTest, SongsResolveRelativeAndAbsoluteAddressesInListOrder)
{
    server.addSong(QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("A"), "x");
    server.addSong(QStringLiteral("2"), QStringLiteral("Two"), QStringLiteral("B"), "y", true);
    server.addRawSong(
        QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("streamUrl"), QStringLiteral("files/3.mp3")},
            {QStringLiteral("downloadUrl"), QStringLiteral("file:///etc/passwd")}});
    server.addRawSong(7);
    server.addRawSong(QStringLiteral("text"));
    const QList<Song> songs = await(api.fetchSongs(server.baseUrl() + QStringLiteral("/")));
    ASSERT_EQ(songs.size(), 3);
    const QString base = server.baseUrl();
    EXPECT_EQ(songs[0].id, QStringLiteral("1"));
    EXPECT_EQ(songs[0].streamUrl, base + QStringLiteral("/api/songs/1/stream"));
    EXPECT_EQ(songs[0].duration, 180000);
    EXPECT_EQ(songs[1].downloadUrl, base + QStringLiteral("/api/songs/2/file"));
    EXPECT_EQ(songs[2].id, QStringLiteral("3"));
    EXPECT_EQ(songs[2].streamUrl, base + QStringLiteral("/files/3.mp3"));
    EXPECT_EQ(songs[2].downloadUrl, QStringLiteral("")); // only http and https addresses are kept
    EXPECT_EQ(server.peer().lastRequest().header("Accept"), "application/json");
}

TEST_F(ServerApiTest, MissingOrNullSongsGiveAnEmptyList)
{
    // A missing songs key and a null one both mean no songs rather than a format failure.
    for (const char* body : {"{}", R"({"songs": null, "other": 1})"}) {
        server.peer().on("GET", QStringLiteral("/api/songs")).reply(200, body, "application/json");
        EXPECT_TRUE(await(api.fetchSongs(server.baseUrl())).isEmpty()) << body;
    }
}

TEST_F(ServerApiTest, SongListFailures)
{
    using Kind = NetworkError::Kind;
    QString message;
    // A 500 is a Status failure with the message "HTTP 500", even though its body is a valid list.
    server.peer().on("GET", QStringLiteral("/api/songs")).reply(500, R"({"songs": []})", "application/json");
    EXPECT_EQ(failKind(server.baseUrl(), &message), Kind::Status);
    EXPECT_EQ(message, QStringLiteral("HTTP 500"));

    struct Case {
        QByteArray body;
        Kind kind;
    };
    // Bodies that are not UTF-8, not JSON, not an object, or whose songs is neither an array nor
    // null are all Format failures.
    const Case cases[] = {
        {QByteArray("{\"songs\": [{\"title\": \"\xff\xfe\"}]}"), Kind::Format}, // not UTF-8, whatever the header says
        {"not json", Kind::Format},
        {"[1, 2]", Kind::Format},
        {R"({"songs": {"a": 1}})", Kind::Format},
        {R"({"songs": "none"})", Kind::Format},
    };
    for (const Case& c : cases) {
        server.peer()
            .on("GET", QStringLiteral("/api/songs"))
            .reply(200, c.body, "application/json; charset=iso-8859-1");
        EXPECT_EQ(failKind(server.baseUrl()), c.kind) << c.body.toStdString();
    }

    // An answer delayed past the limit gives Timeout.
    server.peer().on("GET", QStringLiteral("/api/songs")).reply(200, "{}", "application/json").delayHead(1500);
    EXPECT_EQ(failKind(server.baseUrl()), Kind::Timeout);
    // An unreachable port gives Connection.
    EXPECT_EQ(failKind(QStringLiteral("http://127.0.0.1:9")), Kind::Connection);
}

// Answers past their caps are refused as they stream in, announced or not, with the usual
// failures: the song list cannot be reached, the health check is false. The rest of them is
// never taken.
TEST_F(ServerApiTest, AnswersPastTheirByteCapsAreRefusedWhileTheyStream)
{
    // Limits of 20000 keep time out of the picture, so only the byte caps can end these requests.
    ServerApi roomy(ServerApi::Limits{20000, 20000});
    struct Case {
        const char* name;
        QString path;
        qint64 cap;
        bool announced;
    };
    const Case cases[] = {
        {"song list", QStringLiteral("/api/songs"), ServerApi::maxSongListBytes, false},
        {"song list announced", QStringLiteral("/api/songs"), ServerApi::maxSongListBytes, true},
        {"health", QStringLiteral("/api/health"), ServerApi::maxHealthBytes, false},
        {"health announced", QStringLiteral("/api/health"), ServerApi::maxHealthBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four slack allowances past the cap, so the answer clearly exceeds the cap plus the one
        // slack allowance the check below permits.
        const qint64 total = c.cap + 4 * socketSlackBytes;
        PeerReply reply = PeerReply::stream(total);
        if (c.announced)
            reply.header("Content-Length", QByteArray::number(total));
        server.peer().on("GET", c.path).reply(reply);
        // The peer's streamed count carries over between cases, so the earlier total is
        // subtracted.
        const qint64 before = server.peer().streamedBytes();
        if (c.path.endsWith(QStringLiteral("health"))) {
            EXPECT_FALSE(await(roomy.testConnection(server.baseUrl())));
        } else {
            try {
                await(roomy.fetchSongs(server.baseUrl()));
                ADD_FAILURE() << "fetchSongs did not fail";
            } catch (const NetworkError& e) {
                EXPECT_EQ(e.kind(), NetworkError::Kind::Connection) << e.message().toStdString();
            }
        }
        // An announced length over the cap is refused before any body is taken, leaving only the
        // slack. An unannounced one is cut off once the cap is passed, so at most the cap plus the
        // slack goes out.
        EXPECT_LE(server.peer().streamedBytes() - before, (c.announced ? 0 : c.cap) + socketSlackBytes);
    }
}
