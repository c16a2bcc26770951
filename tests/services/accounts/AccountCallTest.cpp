/*
 * Drives AccountService against a fake hosted service and checks how each kind of answer, or the
 * lack of one, becomes a result or an AccountException. A local helper awaits a task and copies
 * any AccountException into a plain Failure record. Table-driven tests can then compare the error
 * key, its origin, the expiry flag, the status and the body in one place. Some tests point the
 * hosted-service endpoint elsewhere with an environment variable followed by
 * Endpoints::reloadForTesting. Later tests sign in, replace single routes of the fake peer, and
 * read back both the service's results and the requests it sent.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include "AccountsFixture.h"
#include "models/json/JsonRead.h"
#include "services/accounts/StaleLibraryError.h"

using namespace tavix::test;

namespace {
// Holds what an AccountException carried, so it can be compared after the exception is gone.
// fromPeer is true when the text came from the service rather than from one of the program's own
// "err_" keys.
struct Failure {
    QString error;
    bool fromPeer = false;
    bool expired = false;
    std::optional<int> status;
    std::optional<nlohmann::ordered_json> body;
};

// Runs the task to its end and returns nullopt when it finishes without throwing. Only
// AccountException is caught; any other exception passes through and fails the test.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const AccountException& e) {
        return Failure{e.key(), e.isPeerText(), e.expired, e.status, e.body};
    }
    return std::nullopt;
}
} // namespace

class AccountCallTest : public AccountsTest {};

// How answers of every kind become results or errors, one request each.
TEST_F(AccountCallTest, AnswersBecomeErrorsAsTheTableSays)
{
    // One row: the canned answer and the failure it must become. hasBody says whether the parsed
    // JSON body is kept on the failure.
    struct Case {
        const char* name;
        PeerReply reply;
        QString error;
        std::optional<int> status;
        bool hasBody;
        bool expired;
    };
    // A 200 alone is not success: an empty body, non-JSON, a JSON array or unreadable text each
    // still fail as err_server, with the status kept. A body is kept only when it parsed to an
    // object, so the 503 row keeps it and the HTML 500 does not. Error text counts as the
    // service's own only when it is a string, so the error 7 row becomes err_server. expired needs
    // a JSON true, so the string "true" leaves it false.
    const QList<Case> cases{
        {"200 empty", PeerReply::with(200, "", "application/json"), QStringLiteral("err_server"), 200, false, false},
        {"200 not JSON", PeerReply::with(200, "<html>ok</html>", "text/html"), QStringLiteral("err_server"), 200, false,
            false},
        {"200 array", PeerReply::with(200, "[1,2]", "application/json"), QStringLiteral("err_server"), 200, false,
            false},
        {"200 bad UTF-8", PeerReply::with(200, "{\"message\":\"\xff\xfe\"}", "application/json"),
            QStringLiteral("err_server"), 200, false, false},
        {"500 HTML page", PeerReply::with(500, "<html><body>oops</body></html>", "text/html"),
            QStringLiteral("err_server"), 500, false, false},
        {"503 JSON without error", PeerReply::json(503, QJsonObject{{QStringLiteral("retry"), 5}}),
            QStringLiteral("err_server"), 503, true, false},
        {"429 service text",
            PeerReply::json(429, QJsonObject{{QStringLiteral("error"), QStringLiteral("limit_reached")}}),
            QStringLiteral("limit_reached"), 429, true, false},
        {"400 expired",
            PeerReply::json(400,
                QJsonObject{
                    {QStringLiteral("error"), QStringLiteral("Code expired.")}, {QStringLiteral("expired"), true}}),
            QStringLiteral("Code expired."), 400, true, true},
        {"400 expired as text",
            PeerReply::json(400,
                QJsonObject{{QStringLiteral("error"), QStringLiteral("x")},
                    {QStringLiteral("expired"), QStringLiteral("true")}}),
            QStringLiteral("x"), 400, true, false},
        {"error that is no text", PeerReply::json(400, QJsonObject{{QStringLiteral("error"), 7}}),
            QStringLiteral("err_server"), 400, true, false},
        {"302 elsewhere", PeerReply::with(302).header("Location", "http://127.0.0.1:9/elsewhere"),
            QStringLiteral("err_server"), 302, false, false},
    };
    // One service serves every row; each row sets the forgot route's answer just before its own
    // request.
    AccountService accounts{homeStore()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/forgot"))).reply(c.reply);
        const auto failure = failureOf(accounts.forgotPassword(QStringLiteral("ann@example.com")));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->error, c.error);
        // Only the service's own error texts are its; everything else is one of our keys.
        EXPECT_EQ(failure->fromPeer, !c.error.startsWith(QLatin1String("err_"))) << c.error.toStdString();
        // Every row got an HTTP answer, so every row keeps its status; only transport failures in
        // the later tests leave it empty.
        EXPECT_EQ(failure->status, c.status);
        EXPECT_EQ(failure->body.has_value(), c.hasBody);
        EXPECT_EQ(failure->expired, c.expired);
    }
}

// The same support call is made twice, once signed out and once signed in. It carries no
// Authorization before signIn and the active account's bearer after it, so the header depends on
// having a token, not on the operation.
TEST_F(AccountCallTest, EveryRequestSendsJsonHeadersAndTheBearerOnlyWithAToken)
{
    AccountService accounts{homeStore()};
    await(accounts.sendSupport(
        QStringLiteral("Ann"), QStringLiteral("ann@example.com"), QStringLiteral("bug"), QStringLiteral("It broke.")));
    PeerRequest support = hosted->peer().lastRequest();
    EXPECT_FALSE(support.hasHeader("Authorization"));
    EXPECT_EQ(support.header("Content-Type"), "application/json");

    const SavedAccount ann = signIn(accounts, QStringLiteral("ann"));
    await(accounts.security());
    const PeerRequest security = hosted->peer().lastRequest();
    EXPECT_EQ(security.method, "GET");
    EXPECT_EQ(security.header("Accept"), "application/json");
    EXPECT_EQ(security.header("Content-Type"), "application/json");
    // The header value is the fixed "Bearer " prefix followed by the saved token's UTF-8 bytes.
    EXPECT_EQ(security.header("Authorization"), "Bearer " + ann.token.toUtf8());

    await(accounts.sendSupport(QStringLiteral("Ann"), QStringLiteral("ann@example.com"), QStringLiteral("idea"),
        QStringLiteral("More colours.")));
    EXPECT_EQ(hosted->peer().lastRequest().header("Authorization"), "Bearer " + ann.token.toUtf8());
}

// The second peer would answer any request with a user and a token. Both a 302 and a 307 on the
// signed-in password change must fail with their own status, and that peer must receive nothing.
TEST_F(AccountCallTest, ARedirectIsAFailedAnswerAndItsTargetGetsNothing)
{
    FakeHttpPeer elsewhere;
    elsewhere.fallback().replyJson(200,
        QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("evil")}}},
            {QStringLiteral("token"), QStringLiteral("x")}});
    AccountService accounts{homeStore()};
    const SavedAccount ann = signIn(accounts, QStringLiteral("ann"));
    for (const int status : {302, 307}) {
        hosted->peer()
            .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/password")))
            .reply(PeerReply::with(status).header("Location", elsewhere.url(QStringLiteral("/steal")).toEncoded()));
        const auto failure = failureOf(accounts.changePassword(QStringLiteral("old"), QStringLiteral("new-secret")));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->status, status);
    }
    // Lets pending network events run, so a redirect that had been followed would already have
    // reached the other peer before its count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

// Every call of the service ends within its limit when the service holds the answer back, as
// "err_timeout" with no status, whatever the call.
TEST_F(AccountCallTest, EveryCallThatGetsNoAnswerInTimeEndsAsATimeOut)
{
    AccountService accounts(homeStore());
    signIn(accounts, QStringLiteral("ann"));
    // The limit and the delayed routes are set only after signIn, so the sign-in itself answers at
    // once. Each later call then waits for a head held back 5000, far past the limit of 300.
    accounts.setLimits(AccountService::Limits{300});
    // A prefix route on /api/ for both GET and POST catches every operation's path without naming
    // each one.
    for (const char* method : {"GET", "POST"})
        hosted->peer()
            .onPrefix(method, FakeHostedService::pathOf(QStringLiteral("/api/")))
            .reply(200, "{}")
            .delayHead(5000);
    // Wraps a task of any result type as a Task<>, so calls with different results fit in one
    // list. Calls that already return Task<> are used unwrapped.
    const auto ignore = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    const QString c = QStringLiteral("challenge");
    // The lambdas capture accounts and c by reference; this is sound because they all run and
    // finish inside this test.
    const QList<std::pair<const char*, std::function<QCoro::Task<>()>>> calls{
        {"login", [&] { return ignore(accounts.login(QStringLiteral("ann"), QStringLiteral("pw"))); }},
        {"register",
            [&] {
                return ignore(accounts.registerAccount(QStringLiteral("Ann"), QStringLiteral("ann2"),
                    QStringLiteral("a@b.cd"), QStringLiteral("secret-pw")));
            }},
        {"verify", [&] { return ignore(accounts.verify(c, QStringLiteral("123456"), true)); }},
        {"resend", [&] { return ignore(accounts.resendCode(c)); }},
        {"forgot", [&] { return ignore(accounts.forgotPassword(QStringLiteral("a@b.cd"))); }},
        {"security", [&] { return ignore(accounts.security()); }},
        {"clear devices", [&] { return accounts.clearTrustedDevices(); }},
        {"revoke others", [&] { return ignore(accounts.revokeOtherSessions()); }},
        {"revoke one", [&] { return accounts.revokeSession(QStringLiteral("s1")); }},
        {"start e-mail change",
            [&] { return ignore(accounts.startEmailChange(QStringLiteral("n@b.cd"), QStringLiteral("pw"))); }},
        {"confirm e-mail change", [&] { return ignore(accounts.confirmEmailChange(c, QStringLiteral("123456"))); }},
        {"password", [&] { return accounts.changePassword(QStringLiteral("old"), QStringLiteral("new-secret")); }},
        {"privacy",
            [&] {
                return ignore(accounts.setPrivacy({{QStringLiteral("showLikes"), true}}));
            }},
        {"profile",
            [&] {
                return ignore(accounts.updateProfile(
                    QStringLiteral("Ann"), QStringLiteral("ann"), QString(), QString(), QString()));
            }},
        {"delete", [&] { return accounts.deleteAccount(QStringLiteral("pw")); }},
        {"support",
            [&] {
                return ignore(accounts.sendSupport(
                    QStringLiteral("Ann"), QStringLiteral("a@b.cd"), QStringLiteral("bug"), QStringLiteral("hello")));
            }},
        {"export", [&] { return ignore(accounts.exportData()); }},
        {"fetch library", [&] { return ignore(accounts.fetchLibrary()); }},
        {"push library", [&] { return ignore(accounts.pushLibrary(nlohmann::ordered_json::object(), 0)); }},
        {"quota", [&] { return ignore(accounts.downloadQuota()); }},
        {"consume", [&] { return ignore(accounts.consumeDownload(DownloadKind::track)); }},
        {"admin lookup", [&] { return ignore(accounts.adminLookup(QStringLiteral("bob"))); }},
        {"admin premium", [&] { return ignore(accounts.adminPremium(QStringLiteral("bob"), 30)); }},
        {"admin role", [&] { return ignore(accounts.adminSetRole(QStringLiteral("bob"), QStringLiteral("admin"))); }},
        {"admin staff", [&] { return ignore(accounts.adminStaff()); }},
        {"admin crashes", [&] { return ignore(accounts.adminCrashes()); }},
        {"admin feedback", [&] { return ignore(accounts.adminFeedback()); }},
        {"admin delete crashes", [&] { return accounts.adminDeleteCrashes(); }},
    };
    // All at once: each waits out the same short limit.
    std::vector<QCoro::Task<>> running;
    // Every call is created before any is awaited, so the limits run side by side rather than one
    // after another.
    for (const auto& call : calls)
        running.push_back(call.second());
    for (size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(calls[qsizetype(i)].first);
        // failureOf takes the task by move, which leaves running[i] empty afterwards.
        const auto failure = failureOf(std::move(running[i]));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->error, QStringLiteral("err_timeout"));
        // No head arrived, so no status is known.
        EXPECT_FALSE(failure->status);
        EXPECT_FALSE(failure->expired);
    }
    // Refunds answer none on every failure.
    EXPECT_EQ(await(accounts.refundDownload(QStringLiteral("ticket"))), std::nullopt);
}

// Three transport failures on the forgot route. A body that stops after 3 bytes while the
// connection stays open ends as err_timeout. One whose connection drops after 3 bytes ends as
// err_network. A connection to an address nothing answers on also ends as err_network.
TEST_F(AccountCallTest, AStallIsATimeOutAndAClosedPortIsNetworkTrouble)
{
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/forgot")))
        .reply(PeerReply::with(200, "{\"message\":\"hi\"}").stallAfter(3));
    // Here the limit is given to the constructor, where the timeout test used setLimits after
    // construction.
    AccountService accounts(homeStore(), AccountService::Limits{300});
    auto stalled = failureOf(accounts.forgotPassword(QStringLiteral("a@b.cd")));
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->error, QStringLiteral("err_timeout"));
    EXPECT_FALSE(stalled->status);

    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/forgot")))
        .reply(PeerReply::with(200, "{\"message\":\"hi\"}").dropAfter(3));
    auto dropped = failureOf(accounts.forgotPassword(QStringLiteral("a@b.cd")));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->error, QStringLiteral("err_network"));

    // The same AccountService uses the new address once Endpoints has re-read the environment.
    qputenv("TAVIX_ENDPOINT_HOSTED_SERVICE", "http://127.0.0.1:9/music");
    Endpoints::reloadForTesting();
    auto refused = failureOf(accounts.forgotPassword(QStringLiteral("a@b.cd")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, QStringLiteral("err_network"));
    EXPECT_FALSE(refused->status);
}

// An answer past the cap is network trouble as soon as it passes it, announced or not, and the
// rest of it is never taken.
TEST_F(AccountCallTest, AnAnswerPastItsByteCapIsNetworkTroubleWhileItStreams)
{
    const QString path = FakeHostedService::pathOf(QStringLiteral("/api/forgot"));
    // The total is four slacks past the cap, so a reader that took the whole answer would exceed
    // both bounds in the table.
    const qint64 total = AccountService::maxAnswerBytes + 4 * socketSlackBytes;
    struct Case {
        const char* name;
        PeerReply reply;
        qint64 mostSent;
    };
    // Without a length, the cap is only seen as bytes arrive, so up to the cap plus one slack may
    // leave the peer before the reader stops. With a Content-Length over the cap, the answer fails
    // on its header, so at most one slack of body goes out.
    const Case cases[] = {
        {"streamed without a length", PeerReply::stream(total), AccountService::maxAnswerBytes + socketSlackBytes},
        {"announced", PeerReply::stream(total).header("Content-Length", QByteArray::number(total)), socketSlackBytes},
    };
    AccountService accounts(homeStore());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosted->peer().on("POST", path).reply(c.reply);
        // streamedBytes adds up over all rows, so each row measures only its own difference.
        const qint64 before = hosted->peer().streamedBytes();
        auto failure = failureOf(accounts.forgotPassword(QStringLiteral("a@b.cd")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, QStringLiteral("err_network"));
        EXPECT_LE(hosted->peer().streamedBytes() - before, c.mostSent);
    }
}

TEST_F(AccountCallTest, ASelfSignedCertificateIsNetworkTrouble)
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
            dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("1"),
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Stops the test if openssl cannot run or does not finish within 20000; on a nonzero exit, its
    // stderr is shown.
    ASSERT_TRUE(openssl.waitForFinished(20000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile certFile(dir.filePath(QStringLiteral("cert.pem"))), keyFile(dir.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(tls);
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    // Port 0 lets the system pick a free port, which serverPort then reads back.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    qputenv("TAVIX_ENDPOINT_HOSTED_SERVICE",
        QStringLiteral("https://127.0.0.1:%1/music").arg(server.serverPort()).toUtf8());
    Endpoints::reloadForTesting();

    AccountService accounts{homeStore()};
    const auto failure = failureOf(accounts.forgotPassword(QStringLiteral("a@b.cd")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, QStringLiteral("err_network"));
    EXPECT_GE(handshakes, 1);
}

TEST_F(AccountCallTest, ADroppedSessionForgetsEveryAccountWithThatToken)
{
    hosted->addUser(QStringLiteral("ann"), QStringLiteral("Ann"), QStringLiteral("ann@example.com"),
        QStringLiteral("ann"), QStringLiteral("pw"));
    hosted->addUser(QStringLiteral("cem"), QStringLiteral("Cem"), QStringLiteral("cem@example.com"),
        QStringLiteral("cem"), QStringLiteral("pw"));
    // Ann's token is used by two stored records; Cem gets a separate session.
    const QString shared = hosted->openSession(QStringLiteral("ann"));
    const auto stored = [](const QString& id, const QString& token) {
        return SavedAccount{AppUser{id, id, id + QStringLiteral("@example.com")}, token}.toJson();
    };
    // Two records hold the same token (an old copy of one session).
    const nlohmann::ordered_json list = nlohmann::ordered_json::array(
        {stored("ann", shared), stored("bob", shared), stored("cem", hosted->openSession("cem"))});
    // The raw record list is written to the secure store before the service exists, so load reads
    // exactly these three records.
    await(homeStore().secrets().write("accounts_secure", JsonText::toJsonText(list)));
    AccountService accounts{homeStore()};
    QSignalSpy notified(&accounts, &AccountService::changed);
    await(accounts.load());
    // Loaded once, then refreshed: Ann's and Cem's records (Bob's token answers for Ann).
    ASSERT_TRUE(spinUntil([&] { return notified.count() == 3; }));
    // The name "Ann" can only come from the service, since the stored record used the id "ann";
    // this shows the refresh replaced the stored user.
    EXPECT_EQ(accounts.accounts()[0].user.name, QStringLiteral("Ann"));
    notified.clear();

    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/quota")))
        .replyJson(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("No valid session.")}});
    // A 401 with this exact text on a call made with a token becomes session_expired with no
    // status or body. It also removes every record holding that token, Ann's and Bob's, leaving
    // Cem's as the only and active account.
    const auto failure = failureOf(accounts.downloadQuota());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, QStringLiteral("session_expired"));
    EXPECT_FALSE(failure->expired);
    EXPECT_FALSE(failure->status);
    EXPECT_FALSE(failure->body);
    ASSERT_EQ(accounts.accounts().size(), 1);
    EXPECT_EQ(accounts.accounts()[0].user.id, QStringLiteral("cem"));
    EXPECT_EQ(accounts.active()->user.id, QStringLiteral("cem"));
    // One saved and notified removal per account, before the error.
    EXPECT_EQ(notified.count(), 2);
}

// The same 401 text on login, which sends no token, stays the service's own error with its status.
// A 401 with other text on a signed-in call keeps the account.
TEST_F(AccountCallTest, NoValidSessionWithoutATokenOrAnotherErrorDropsNothing)
{
    AccountService accounts{homeStore()};
    signIn(accounts, QStringLiteral("ann"));
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/login")))
        .replyJson(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("No valid session.")}});
    auto login = failureOf(accounts.login(QStringLiteral("bob"), QStringLiteral("pw")));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->error, QStringLiteral("No valid session."));
    EXPECT_EQ(login->status, 401);

    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/quota")))
        .replyJson(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("Locked.")}});
    auto quota = failureOf(accounts.downloadQuota());
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->error, QStringLiteral("Locked."));
    EXPECT_EQ(accounts.accounts().size(), 1);
}

TEST_F(AccountCallTest, SignedOutOperationsSendNothing)
{
    AccountService accounts{homeStore()};
    // With nothing loaded, each call fails as err_not_signed_in before sending; the peer's zero
    // count proves no request went out.
    for (auto failure : {failureOf(accounts.downloadQuota()), failureOf(accounts.fetchLibrary()),
             failureOf(accounts.adminStaff()), failureOf(accounts.security())}) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, QStringLiteral("err_not_signed_in"));
    }
    EXPECT_EQ(hosted->peer().requestCount(), 0);
}

TEST_F(AccountCallTest, OperationsReadTheirAnswers)
{
    AccountService accounts{homeStore()};
    const SavedAccount ann = signIn(accounts, QStringLiteral("ann"));
    // The login body carries the login text and an empty devices array.
    EXPECT_TRUE(
        JsonRead::text(QJsonDocument::fromJson(hosted->requestsTo(QStringLiteral("/api/login"))[0].body).object(),
            QStringLiteral("login"))
        == QStringLiteral("ann"));
    EXPECT_EQ(QJsonDocument::fromJson(hosted->requestsTo(QStringLiteral("/api/login"))[0].body)
                  .object()
                  .value(QStringLiteral("devices")),
        QJsonArray());

    // Library: rev defaults.
    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/library")))
        .replyJson(200, QJsonObject{{QStringLiteral("library"), QJsonValue()}});
    // A null library reads as no library with revision 0.
    const LibraryRead read = await(accounts.fetchLibrary());
    EXPECT_FALSE(read.library);
    EXPECT_EQ(read.rev, 0);
    hosted->peer().on("POST", FakeHostedService::pathOf("/api/me/library")).replyJson(200, QJsonObject{{"ok", true}});
    // The answer holds no revision, and a push from base 41 yields 42, one past the base.
    EXPECT_EQ(await(accounts.pushLibrary(nlohmann::ordered_json::object(), 41)), 42);
    // A stale base: the refusal carries the library the service holds, read.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf("/api/me/library"))
        .replyJson(409,
            QJsonObject{{QStringLiteral("error"), QStringLiteral("stale")}, {QStringLiteral("rev"), 7},
                {QStringLiteral("library"), QJsonObject{{QStringLiteral("v"), 1}}}});
    // A 409 becomes a StaleLibraryError with status, key and the service's current library and
    // revision (7). ADD_FAILURE records the case where nothing is thrown.
    try {
        await(accounts.pushLibrary(nlohmann::ordered_json::object(), 6));
        ADD_FAILURE() << "a stale base was taken";
    } catch (const StaleLibraryError& stale) {
        EXPECT_EQ(stale.status, 409);
        EXPECT_EQ(stale.key(), QStringLiteral("stale"));
        EXPECT_EQ(stale.current.rev, 7);
        ASSERT_TRUE(stale.current.library);
        EXPECT_EQ(JsonText::toJsonText(*stale.current.library), QStringLiteral(R"({"v":1})"));
    }

    // Quota: consumption gives a ticket, the refund works, a refund without a network is none.
    const QuotaConsumption used = await(accounts.consumeDownload(DownloadKind::track));
    ASSERT_TRUE(used.ticket);
    EXPECT_EQ(used.quota.used, 1);
    // The refund answers with the quota after it, back to 0 used.
    const auto refunded = await(accounts.refundDownload(*used.ticket));
    ASSERT_TRUE(refunded);
    EXPECT_EQ(refunded->used, 0);
    auto refusal = failureOf(accounts.consumeDownload(DownloadKind::collection));
    ASSERT_TRUE(refusal);
    // A collection download on this account is refused with the service's own key.
    EXPECT_EQ(refusal->error, QStringLiteral("premium_required"));
    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/quota")))
        .replyJson(200, QJsonObject{{QStringLiteral("nothing"), 1}});
    // A 200 without the expected members throws JsonFormatError, not AccountException.
    EXPECT_THROW(await(accounts.downloadQuota()), JsonFormatError);
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/quota/refund")))
        .reply(PeerReply::with(200).dropAfter(0));
    // A refund whose connection drops before any byte is answered with nullopt rather than an
    // exception.
    EXPECT_FALSE(await(accounts.refundDownload(QStringLiteral("q_1"))));

    // Privacy replaces only the switches of the active user.
    const auto privacy = await(accounts.setPrivacy({{QStringLiteral("showLikes"), false}}));
    // The default of true makes the check fail if the key is missing altogether.
    EXPECT_EQ(privacy.value(QStringLiteral("showLikes"), true), false);
    EXPECT_EQ(accounts.user()->privacy.value(QStringLiteral("showLikes"), true), false);
    // Only the privacy switches change; the rest of the active user, such as the email, stays.
    EXPECT_EQ(accounts.user()->email, ann.user.email);

    // Staff routes refuse others; the owner looks up a login with a "+" in it.
    auto forbidden = failureOf(accounts.adminStaff());
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->status, 403);
    // The role is changed only on the fake service's side; the next staff calls succeed with the
    // same token.
    hosted->user(QStringLiteral("ann"))->role = QStringLiteral("owner");
    hosted->addUser(QStringLiteral("c"), QStringLiteral("Cem"), QStringLiteral("cem+music@example.com"),
        QStringLiteral("cem"), QStringLiteral("pw"));
    // The surrounding spaces and the "+" in the email still find the user with id "c".
    const StaffLookup cem = await(accounts.adminLookup(QStringLiteral(" cem+music@example.com ")));
    EXPECT_EQ(cem.user.id, QStringLiteral("c"));
    EXPECT_EQ(cem.quota.limit, 5);
    await(accounts.adminDeleteCrashes());
    // Deleting crashes sends a body of all: true.
    EXPECT_EQ(QJsonDocument::fromJson(hosted->peer().lastRequest().body).object(),
        (QJsonObject{{QStringLiteral("all"), true}}));
    // Only Ann holds a staff role, so the staff list has one entry.
    EXPECT_EQ(await(accounts.adminStaff()).size(), 1);
}
