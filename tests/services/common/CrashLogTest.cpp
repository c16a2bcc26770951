#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

#include "services/common/CrashLog.h"
#include "services/common/Guard.h"
#include "app/platform/ToolkitErrorHandler.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::spinUntil;

namespace {

struct Report {
    QString error;
    QString stack;
};

class CrashLogTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = homeFile(QStringLiteral("program"));
        QDir().mkpath(folder);
        CrashLog::setFolder(folder);
        Guard::setSink([this](const EscapedError& escaped) { reports.append({escaped.message, escaped.stack}); });
    }
    void TearDown() override
    {
        ToolkitErrorHandler::uninstall();
        Guard::clearSink();
        CrashLog::resetFolder();
        TempHomeTest::TearDown();
    }

    QByteArray logBytes() const
    {
        QFile f(CrashLog::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeLog(const QByteArray& bytes) const
    {
        QFile f(CrashLog::path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString folder;
    QList<Report> reports;
};

TEST_F(CrashLogTest, EntryHasTimeMessageAndStackLines)
{
    const QDateTime at(QDate(2025, 3, 1), QTime(14, 5, 9, 123));
    EXPECT_EQ(CrashLog::entry(at, QStringLiteral("boom\nsecond"), QStringLiteral("#0 here")),
        QByteArray("2025-03-01T14:05:09.123 boom\nsecond\n#0 here\n"));
    // Without a stack the header line is followed by an empty line.
    EXPECT_EQ(CrashLog::entry(at, QStringLiteral("x"), QString()), QByteArray("2025-03-01T14:05:09.123 x\n\n"));
}

TEST_F(CrashLogTest, BearerTokensAreMasked)
{
    const QByteArray e = CrashLog::entry(QDateTime::currentDateTime(),
        QStringLiteral("401 Authorization: Bearer eyJhbGciOi.J9-x_y+z/w== rest"), QStringLiteral("bearer abc123"));
    EXPECT_FALSE(e.contains("eyJhbGciOi"));
    EXPECT_FALSE(e.contains("abc123"));
    EXPECT_TRUE(e.contains("Authorization: Bearer <token> rest"));
}

TEST_F(CrashLogTest, AppendsEntriesAndCreatesTheFile)
{
    CrashLog::logCrash(QStringLiteral("first"), QString());
    CrashLog::logCrash(QStringLiteral("second"), QStringLiteral("stack"));
    const QByteArray log = logBytes();
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                       "first\n\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} second\nstack\n$"));
    EXPECT_TRUE(form.match(QString::fromUtf8(log)).hasMatch()) << log.toStdString();
}

// The log keeps what the crash reports keep, and only its owner may read it, whether it is new
// or was left readable by an earlier version.
TEST_F(CrashLogTest, PersonalDataIsTakenOutAndOnlyTheOwnerCanReadTheLog)
{
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_GT(home.size(), 3);
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing world-readable log" : "a new log");
        QFile::remove(CrashLog::path());
        if (existing) {
            writeLog("2025-01-01T00:00:00.000 old\n\n");
            QFile::setPermissions(CrashLog::path(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        CrashLog::logCrash(QStringLiteral("cannot read %1/Music/a.mp3 for ann.lee@example.com").arg(home),
            QStringLiteral("at /home/bob/src and https://cdn.example.test/c.jpg?token=s3cr3t&x=1#top"));
        const QByteArray log = logBytes();
        EXPECT_FALSE(log.contains(home.toUtf8())) << log.toStdString();
        EXPECT_TRUE(log.contains("cannot read ~/Music/a.mp3 for <email>\nat ~/src and "
                                 "https://cdn.example.test/c.jpg?\xE2\x80\xA6#top\n"))
            << log.toStdString();
        EXPECT_FALSE(log.contains("s3cr3t"));
        EXPECT_EQ(log.startsWith("2025-01-01T00:00:00.000 old\n"), existing);
        const QFileDevice::Permissions mode = QFileInfo(CrashLog::path()).permissions();
        EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
        EXPECT_EQ(mode & others, QFileDevice::Permissions());
    }
}

// Builds a log of `lines` lines that, after the append of a two-line entry, has `total` bytes.
QByteArray padded(int lines, qint64 total, qint64 entrySize, const QByteArray& eol = "\n")
{
    QByteArray out;
    const qint64 body = total - entrySize;
    const qint64 perLine = body / lines;
    for (int i = 0; i < lines; ++i) {
        const QByteArray tag = "L" + QByteArray::number(i) + " ";
        const qint64 width = (i == lines - 1 ? body - out.size() : perLine) - eol.size();
        out += tag + QByteArray(width - tag.size(), 'x') + eol;
    }
    return out;
}

TEST_F(CrashLogTest, TrimsOnlyPastTheLimit)
{
    const qint64 entrySize = CrashLog::entry(QDateTime::currentDateTime(), QStringLiteral("new"), QString()).size();
    struct Case {
        const char* name;
        int lines;
        qint64 total;
        QByteArray eol;
        qint64 expectSize; // -1: not trimmed
        int expectLines;
    };
    const QList<Case> cases{
        {"exactly the limit is kept", 1000, CrashLog::trimAbove, "\n", CrashLog::trimAbove, 1002},
        {"one byte over keeps the last 200 lines", 1000, CrashLog::trimAbove + 1, "\n", -1, 200},
        {"few long lines stay, CRLF becomes LF", 100, CrashLog::trimAbove + 1, "\r\n", CrashLog::trimAbove + 1 - 100,
            102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(padded(c.lines, c.total, entrySize, c.eol));
        CrashLog::logCrash(QStringLiteral("new"), QString());
        const QByteArray log = logBytes();
        if (c.expectSize >= 0) {
            EXPECT_EQ(log.size(), c.expectSize);
        }
        QList<QByteArray> lines = log.split('\n');
        ASSERT_TRUE(lines.last().isEmpty()) << "the log ends with a line end";
        lines.removeLast();
        EXPECT_EQ(lines.size(), c.expectLines);
        EXPECT_FALSE(log.contains('\r'));
        // The newest entry is always kept, its empty stack line last.
        EXPECT_TRUE(lines[lines.size() - 2].endsWith(" new"));
        EXPECT_TRUE(lines.last().isEmpty());
    }
}

TEST_F(CrashLogTest, UnwritableFolderLogsNothingButStillReports)
{
    CrashLog::setFolder(homeFile(QStringLiteral("missing/folder")));
    Guard::handle(QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(CrashLog::path()));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].error, QStringLiteral("lost"));
}

QCoro::Task<> failLater()
{
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await std::move(pause);
    throw std::runtime_error("task failed");
}

TEST_F(CrashLogTest, EscapedErrorsOfTheZoneAreLoggedAndReportedOnce)
{
    Guard::run([] { throw std::logic_error("body failed"); });
    Guard::start(failLater());
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].error, QStringLiteral("body failed"));
    EXPECT_EQ(reports[1].error, QStringLiteral("task failed"));
    EXPECT_TRUE(reports[1].stack.isEmpty());
    const QByteArray log = logBytes();
    EXPECT_EQ(log.count("body failed"), 1);
    EXPECT_EQ(log.count("task failed"), 1);
}

Q_LOGGING_CATEGORY(painting, "qt.gui.painting")
Q_LOGGING_CATEGORY(platformWindows, "qt.qpa.windows")
Q_LOGGING_CATEGORY(ownPlayer, "tavix.player")
Q_LOGGING_CATEGORY(ownRoot, "tavix")
Q_LOGGING_CATEGORY(lookalike, "tavixfake")

TEST_F(CrashLogTest, OnlyFatalAndOurOwnCriticalMessagesAreLoggedAndReported)
{
    qCCritical(ownPlayer, "before install");
    ToolkitErrorHandler::install();
    // What Qt reports of itself is a diagnostic, whatever its level: a system call that failed
    // (the platform's non-client scaling on every top-level window under wine), a painter misuse.
    qErrnoWarning("EnableNonClientDpiScaling() failed for HWND 0x1234 (120)");
    qCCritical(painting, "painter not active");
    qCCritical(platformWindows, "cannot create window");
    qCritical("uncategorised");
    qCCritical(lookalike, "not ours either");
    qWarning("only a warning");
    qCWarning(ownPlayer, "our warning");
    qCCritical(ownPlayer, "the player failed");
    qCCritical(ownRoot, "the root failed");
    const QByteArray log = logBytes();
    for (const char* absent : {"before install", "EnableNonClientDpiScaling", "painter not active",
             "cannot create window", "uncategorised", "not ours either", "only a warning", "our warning"})
        EXPECT_FALSE(log.contains(absent)) << absent;
    EXPECT_EQ(log.count("the player failed"), 1);
    EXPECT_EQ(log.count("the root failed"), 1);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0].error.contains(QStringLiteral("the player failed")));
    EXPECT_TRUE(reports[1].error.contains(QStringLiteral("the root failed")));

    // A fatal message ends the process: it is an error whoever sends it.
    EXPECT_TRUE(ToolkitErrorHandler::isError(QtFatalMsg, "qt.qpa.windows"));
    EXPECT_TRUE(ToolkitErrorHandler::isError(QtFatalMsg, nullptr));
    EXPECT_FALSE(ToolkitErrorHandler::isError(QtCriticalMsg, nullptr));
    EXPECT_FALSE(ToolkitErrorHandler::isError(QtWarningMsg, "tavix.player"));
    EXPECT_TRUE(ToolkitErrorHandler::isImageLoading("qt.gui.imageio.jpeg"));
    EXPECT_FALSE(ToolkitErrorHandler::isImageLoading("qt.gui.imageiox"));
}

} // namespace
