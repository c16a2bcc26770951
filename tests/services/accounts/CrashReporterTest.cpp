/*
 * Tests CrashReporter's scrubbing of personal data, its queue file and its uploads against a fake
 * hosted service. newRun stands for a fresh start of the program: it settles the old reporter and
 * builds a new one. The reporter reads its bearer through a lambda over the fixture's token, so
 * setting token later changes the header. Tests await settled() before reading the queue at
 * CrashReporter::queuePath. Answers of 503 leave records in the file, which lets a test inspect
 * what was queued.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "fakes/FakeHostedService.h"
#include "models/json/JsonText.h"
#include "services/accounts/AccountException.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/CrashLog.h"
#include "services/common/Guard.h"
#include "services/net/NetworkError.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using namespace tavix::test;

namespace {
// A missing file gives an empty array, and so does unparsable JSON, since the null document's
// array() is empty.
QJsonArray queued()
{
    QFile file(CrashReporter::queuePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

QString stackOf(int lines, const QString& seventh = QStringLiteral("frame 7"))
{
    QStringList frames;
    for (int i = 1; i <= lines; ++i)
        frames.append(i == 7 ? seventh : QStringLiteral("frame %1").arg(i));
    return frames.join(QLatin1Char('\n'));
}
} // namespace

class CrashReporterTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        newRun();
        hosted = std::make_unique<FakeHostedService>();
    }
    void TearDown() override
    {
        // Lets pending uploads and writes finish before the reporter and the peer are destroyed.
        await(reporter->settled());
        reporter.reset();
        hosted.reset();
        TempHomeTest::TearDown();
    }
    // The reporter of a fresh run of the program.
    void newRun()
    {
        // Settles the previous reporter first, so its work cannot overlap the new one's.
        if (reporter)
            await(reporter->settled());
        reporter = std::make_unique<CrashReporter>(homeStore(), [this] { return token; });
    }
    // Answers every upload with `status`.
    void answerUploads(int status)
    {
        hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/crash"))).reply(status, "{}");
    }

    std::unique_ptr<FakeHostedService> hosted;
    std::unique_ptr<CrashReporter> reporter;
    std::optional<QString> token;
};

TEST_F(CrashReporterTest, ScrubRemovesPersonalData)
{
    // Sets profile paths, which scrub replaces with "~" along with the fixed user-folder patterns.
    qputenv("USERPROFILE", "C:\\Users\\Ann");
    qputenv("HOME", "/home/ann");
    struct Case {
        QString in, out;
    };
    // Paths under a Users folder become "~" whatever the drive letter's case or the slash
    // direction. Addresses become <email>. A 40-character run becomes <token> while 39 stays. A
    // URL's query becomes an ellipsis but its fragment stays. A bearer value becomes <token>.
    const QList<Case> cases{
        {QStringLiteral("open C:/Users/Ann/Music/a.mp3"), QStringLiteral("open ~/Music/a.mp3")},
        {QStringLiteral("open C:\\Users\\Ann\\Music"), QStringLiteral("open ~\\Music")},
        {QStringLiteral("at d:\\users\\Bob\\x"), QStringLiteral("at ~\\x")},
        {QStringLiteral("in /home/ann/x and /Users/zed/y"), QStringLiteral("in ~/x and ~/y")},
        {QStringLiteral("mail ann.b+x@mail.example.org now"), QStringLiteral("mail <email> now")},
        {QStringLiteral("sid ") + QString(40, QLatin1Char('a')) + QStringLiteral(" end"),
            QStringLiteral("sid <token> end")},
        {QStringLiteral("sid ") + QString(39, QLatin1Char('a')) + QStringLiteral(" end"),
            QStringLiteral("sid ") + QString(39, QLatin1Char('a')) + QStringLiteral(" end")},
        {QStringLiteral("get https://h.example/p/q?token=1&x=2#frag done"),
            QStringLiteral("get https://h.example/p/q?\u2026#frag done")},
        {QStringLiteral("Authorization: Bearer abc.def-123 next"),
            QStringLiteral("Authorization: Bearer <token> next")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashReporter::scrub(c.in), c.out) << c.in.toStdString();
    // A profile value of three characters is not replaced; the folder patterns still apply.
    qputenv("USERPROFILE", "C:\\");
    qputenv("HOME", "/ab");
    EXPECT_EQ(
        CrashReporter::scrub(QStringLiteral("C:\\x /ab/y C:\\Users\\Kim\\z")), QStringLiteral("C:\\x /ab/y ~\\z"));
}

TEST_F(CrashReporterTest, ReportsOnceEachAtMostTenARunAndNoNetworkTrouble)
{
    answerUploads(503); // keeps everything queued, so the file shows what was queued
    reporter->start();
    // The second "boom" differs only from frame 7 on, yet counts as a repeat. So with the network
    // errors and the blank message left out, "boom" plus errors 2 to 10 fill the ten places and
    // error 11 is dropped.
    reporter->report(failure(QStringLiteral("boom")), stackOf(7));
    reporter->report(failure(QStringLiteral("boom")), stackOf(7, QStringLiteral("another frame 7")));
    reporter->report(NetworkError(NetworkError::Kind::Timeout, QStringLiteral("slow")));
    reporter->report(AccountException(QStringLiteral("err_network")));
    reporter->report(failure(QStringLiteral("   ")));
    for (int i = 2; i <= 11; ++i)
        reporter->report(failure(QStringLiteral("error %1").arg(i)));
    await(reporter->settled());
    const QJsonArray records = queued();
    ASSERT_EQ(records.size(), 10);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("message")), QStringLiteral("boom"));
    EXPECT_EQ(records[9].toObject().value(QStringLiteral("message")), QStringLiteral("error 10"));
    // An account error that is no network trouble is reported.
    newRun();
    answerUploads(503);
    reporter->report(AccountException(QStringLiteral("err_server")));
    await(reporter->settled());
    EXPECT_EQ(queued().size(), 11);

    // Record members in their order.
    QFile file(CrashReporter::queuePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read with an order-keeping parser: version comes first and stack fourth.
    const auto doc = JsonText::parse(file.readAll());
    ASSERT_TRUE(doc);
    const nlohmann::ordered_json& first = doc->at(0);
    EXPECT_EQ(first.begin().key(), "version");
    EXPECT_EQ(JsonText::text(JsonText::member(first, "platform")), "linux");
    EXPECT_EQ(std::next(first.begin(), 3).key(), "stack");
}

TEST_F(CrashReporterTest, TheQueueKeepsTheTwentyNewest)
{
    QJsonArray earlier;
    for (int i = 1; i <= 20; ++i)
        earlier.append(QJsonObject{{QStringLiteral("version"), QStringLiteral("0")},
            {QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("message"), QStringLiteral("old %1").arg(i)},
            {QStringLiteral("stack"), QStringLiteral("")}});
    QFile file(CrashReporter::queuePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(earlier).toJson());
    file.close();
    answerUploads(503);
    reporter->report(failure(QStringLiteral("new")));
    await(reporter->settled());
    const QJsonArray records = queued();
    // 20 old records plus one new leaves 20, so the oldest, "old 1", goes.
    ASSERT_EQ(records.size(), 20);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("message")), QStringLiteral("old 2"));
    EXPECT_EQ(records[19].toObject().value(QStringLiteral("message")), QStringLiteral("new"));

    // A corrupt queue counts as empty and is written over.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{broken");
    file.close();
    reporter->report(failure(QStringLiteral("after the damage")));
    await(reporter->settled());
    ASSERT_EQ(queued().size(), 1);
}

TEST_F(CrashReporterTest, AServerErrorKeepsARecordAClientErrorDropsIt)
{
    token = QStringLiteral("sess_1");
    // First pass: "one" gets 503 and stays. Second pass: "one" gets 400 and is dropped, "two" gets
    // 200 and is sent. That makes three requests, and the file is removed once empty.
    hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/crash"))).replySequence({503, 400, 200});
    reporter->report(failure(QStringLiteral("one")));
    await(reporter->settled());
    EXPECT_EQ(queued().size(), 1);
    EXPECT_EQ(hosted->peer().lastRequest().header("Authorization"), "Bearer sess_1");
    EXPECT_EQ(hosted->peer().lastRequest().header("Content-Type"), "application/json");
    // The next pass: "one" gets 400 and goes, "two" gets 200 and goes.
    reporter->report(failure(QStringLiteral("two")));
    await(reporter->settled());
    EXPECT_FALSE(QFile::exists(CrashReporter::queuePath()));
    EXPECT_EQ(hosted->requestsTo(QStringLiteral("/api/crash")).size(), 3);

    // Left from an earlier run: init sends it.
    QFile file(CrashReporter::queuePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The queue holds one record and a non-object entry; start still sends "old" and leaves no
    // file.
    file.write("[{\"version\":\"0\",\"platform\":\"linux\",\"message\":\"old\",\"stack\":\"\"}, 5]");
    file.close();
    reporter->start();
    await(reporter->settled());
    EXPECT_FALSE(QFile::exists(CrashReporter::queuePath()));
    EXPECT_EQ(QJsonDocument::fromJson(hosted->peer().lastRequest().body).object().value(QStringLiteral("message")),
        QStringLiteral("old"));
}

TEST_F(CrashReporterTest, AnUploadThatGetsNoAnswerInTimeStaysQueued)
{
    // An upload limit of 300 against a head delayed 5000: one attempt is made and the record stays
    // queued.
    reporter->setUploadLimit(300);
    hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/crash"))).reply(200, "{}").delayHead(5000);
    reporter->report(failure(QStringLiteral("held back")));
    await(reporter->settled());
    EXPECT_EQ(hosted->requestsTo(QStringLiteral("/api/crash")).size(), 1);
    QFile queue(CrashReporter::queuePath());
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
    EXPECT_TRUE(queue.readAll().contains("held back"));
}

TEST_F(CrashReporterTest, SwitchingOffDuringASendLeavesNoQueue)
{
    hosted->peer().on("POST", FakeHostedService::pathOf(QStringLiteral("/api/crash"))).reply(503, "{}").delayHead(300);
    reporter->report(failure(QStringLiteral("sent while switching off")));
    // Waiting for the request makes sure the switch happens while the send is in flight.
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    EXPECT_TRUE(QFile::exists(CrashReporter::queuePath()));
    // Switching off is saved as a preference, removes the queue once the send settles, and stops
    // later reports from being queued.
    reporter->setEnabled(false);
    EXPECT_EQ(homeStore().getBool(QStringLiteral("crash_reports_enabled")), false);
    await(reporter->settled());
    EXPECT_FALSE(QFile::exists(CrashReporter::queuePath()));
    reporter->report(failure(QStringLiteral("while off")));
    await(reporter->settled());
    EXPECT_FALSE(QFile::exists(CrashReporter::queuePath()));

    // The next start reads the switch.
    newRun();
    // A fresh reporter reads the saved switch on start.
    reporter->start();
    EXPECT_FALSE(reporter->enabled());
}

TEST_F(CrashReporterTest, TheGuardedZoneHandsOverErrorsByKind)
{
    CrashLog::setFolder(homePath());
    // The Guard sink hands escaped errors to the reporter. Network errors and err_timeout are not
    // queued; only the logic_error is. The sink and the log folder are reset afterwards.
    Guard::setSink([this](const EscapedError& escaped) { reporter->report(escaped.error); });
    answerUploads(503);
    Guard::run([] { throw NetworkError(NetworkError::Kind::Connection, QStringLiteral("no route to host")); });
    Guard::run([] { throw AccountException(QStringLiteral("err_timeout")); });
    Guard::run([] { throw std::logic_error("broken invariant"); });
    await(reporter->settled());
    Guard::clearSink();
    CrashLog::resetFolder();
    const QJsonArray records = queued();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("message")), QStringLiteral("broken invariant"));
}
