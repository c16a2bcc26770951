/*
 * Drives the update flow from the prompt's Update choice through InstallerDownload to a silent
 * installer start and quit. It uses the UpdatesTest fixture's hosted service, browser catcher and
 * recorded starts and quits. A download happens only when the setup uninstaller is present and the
 * offer points at an .exe; otherwise the offer's address is opened in the browser. Failed
 * downloads show one message, start nothing and don't quit, and a start that fails shows the same
 * message. The last test checks the version-name and address rules on their own.
 */
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProgressBar>

#include "UpdatesFixture.h"
#include "screens/updates/UpdateDialog.h"
#include "screens/updates/UpdateProgressDialog.h"
#include "widgets/kit/pages/PageGuard.h"

namespace tavix::test {
namespace {

// Lower-case hex SHA-256 of the bytes, the form an offer's digest takes.
QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class InstallerTest : public UpdatesTest {
protected:
    // An offer carries the version, the address and an optional digest; the two fields in between
    // stay default.
    UpdateInfo offer(const QString& url, std::optional<QString> sha256, const QString& latest = QStringLiteral("1.5.0"))
    {
        return UpdateInfo{latest, url, {}, {}, std::move(sha256)};
    }
    // Runs the prompt and presses "Update".
    void update(const UpdateInfo& info)
    {
        // The prompt starts first, and the test waits for its dialog before choosing, so the
        // choice lands on a live overlay.
        auto prompting = UpdatePrompt::prompt(window.get(), info, hooks, installerLimits);
        ASSERT_TRUE(spinUntil([&] { return overlays() == 1; }));
        choose(UpdateDialog::updateChoice);
        await(std::move(prompting));
    }

    // 300 × 1024 + 3 = 307,203 bytes. The trailing "end" means a truncated copy fails the byte
    // comparison.
    const QByteArray installer = QByteArray(300 * 1024, 'i') + "end";
    // Default limits, which a test may tighten, as with the idle timeout below.
    InstallerDownload::Limits installerLimits;
};

TEST_F(InstallerTest, UpdateDownloadsOnlyForASetupInstallationAndAnInstallerAddress)
{
    const QString exe = hosted->serveInstaller(QStringLiteral("TavixMusic_Setup.exe"), installer);
    const QString upper = hosted->serveInstaller(QStringLiteral("TAVIX.EXE"), installer);
    struct Case {
        const char* name;
        bool setup;
        QString url;
        bool downloads;
    };
    // The .EXE case shows the extension check ignores case. Without the uninstaller, the install
    // doesn't count as set up. A page address is opened rather than fetched.
    const Case cases[] = {
        {"setup and .exe", true, exe, true},
        {"setup and .EXE", true, upper, true},
        {"no uninstaller", false, exe, false},
        {"a download page", true, QStringLiteral("https://example.invalid/download"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the uninstaller makes each case start without setup unless installWithSetup
        // runs.
        QFile::remove(QDir(programFolder).filePath(QStringLiteral("unins000.exe")));
        if (c.setup)
            installWithSetup();
        browser.opened.clear();
        started.clear();
        update(offer(c.url, digestOf(installer)));
        ASSERT_TRUE(spinUntil([&] { return overlays() == 0; }));
        EXPECT_EQ(started.size(), c.downloads ? 1 : 0);
        EXPECT_EQ(browser.opened, c.downloads ? QList<QUrl>() : QList<QUrl>{QUrl(c.url)});
    }

    // The page that opened the dialog is gone: nothing happens on "Update".
    browser.opened.clear();
    auto prompting = UpdatePrompt::prompt(window.get(), offer("https://example.invalid/download", std::nullopt), hooks);
    ASSERT_TRUE(spinUntil([&] { return overlays() == 1; }));
    PageGuard::markUnmounted(window.get());
    choose(UpdateDialog::updateChoice);
    await(std::move(prompting));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(InstallerTest, AMatchingDigestStartsTheInstallerSilentlyThenQuits)
{
    installWithSetup();
    const QString url = hosted->serveInstaller(QStringLiteral("setup.exe"), installer);
    // Blanks, a newline and upper case around the digest still match, so the comparison trims and
    // ignores case.
    update(offer(url, QStringLiteral("  ") + digestOf(installer).toUpper() + QStringLiteral(" \n")));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(startArguments,
        (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
            QStringLiteral("/CLOSEAPPLICATIONS")}));
    EXPECT_EQ(quits, 1);
    const QFileInfo file(started.first());
    // The saved file name carries the offered version, 1.5.0.
    EXPECT_EQ(file.fileName(), QStringLiteral("TavixMusic_Setup_1.5.0.exe"));
    // A private folder of its own, not the shared temporary folder itself.
    EXPECT_NE(file.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The folder must have no group or other read bit, and no other execute or write bit.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
        0);
    QFile written(file.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), installer);
    const PeerRequest request = hosted->peer().requestsTo(QStringLiteral("/music/files/setup.exe")).last();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // A successful start leaves the folder in place, so the test removes it.
    QDir(file.absolutePath()).removeRecursively();
}

TEST_F(InstallerTest, EveryFailedDownloadShowsTheMessageStartsNothingAndKeepsRunning)
{
    installWithSetup();
    // A 300 ms idle limit lets the stalled download fail quickly.
    installerLimits.idleMs = 300;
    const QString url = hosted->serveInstaller(QStringLiteral("setup.exe"), installer);
    // stalls.exe sends 4096 bytes and then stops; missing.exe answers 404.
    hosted->peer().on("GET", QStringLiteral("/music/files/stalls.exe")).serveBytes(installer).stallAfter(4096);
    hosted->peer().on("GET", QStringLiteral("/music/files/missing.exe")).reply(404);
    struct Case {
        const char* name;
        UpdateInfo info;
        bool fetches;
    };
    // fetches says whether the server is reached. Version and non-loopback http problems are
    // refused before any request; digest, stall and 404 failures come after it.
    const Case cases[] = {
        {"wrong digest", offer(url, digestOf("other")), true},
        {"no digest", offer(url, std::nullopt), true},
        {"blank digest", offer(url, QStringLiteral("  ")), true},
        {"a path in the version", offer(url, digestOf(installer), QStringLiteral("9.0/../x")), false},
        {"a colon in the version", offer(url, digestOf(installer), QStringLiteral("C:9")), false},
        {"plain http elsewhere", offer(QStringLiteral("http://example.invalid/setup.exe"), digestOf(installer)), false},
        {"a stall", offer(hosted->peer().baseUrl() + QStringLiteral("/music/files/stalls.exe"), digestOf(installer)),
            true},
        {"not found", offer(hosted->peer().baseUrl() + QStringLiteral("/music/files/missing.exe"), digestOf(installer)),
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosted->peer().clearRequests();
        // Deleting the previous bar makes each case's message check see only its own.
        delete MessageBar::current(window.get());
        update(c.info);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(message(), QStringLiteral("The update couldn't be downloaded."));
        EXPECT_TRUE(spinUntil([&] { return overlays() == 0; }));
        EXPECT_EQ(hosted->peer().requestCount() > 0, c.fetches);
    }
    // Nothing is left behind in the temporary folder.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("TavixMusic_Update_*")}, QDir::Dirs).isEmpty());

    // A start that fails counts as a failed download.
    startSucceeds = false;
    delete MessageBar::current(window.get());
    update(offer(url, digestOf(installer)));
    // The installer was written and started once, but without a quit the same message shows.
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(message(), QStringLiteral("The update couldn't be downloaded."));
    QDir(QFileInfo(started.first()).absolutePath()).removeRecursively();
}

TEST_F(InstallerTest, TheFractionFollowsAnAnnouncedLengthAndStaysUnknownWithout)
{
    // chunked.exe is sent with no length, while sized.exe announces one.
    hosted->peer().on("GET", QStringLiteral("/chunked.exe")).serveBytes(installer).chunked(64 * 1024);
    const QString sized = hosted->serveInstaller(QStringLiteral("sized.exe"), installer);
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        QList<std::optional<double>> seen;
        const QString url = announced ? sized : hosted->peer().baseUrl() + QStringLiteral("/chunked.exe");
        // With a Content-Length, the callback ends at exactly 1.0. With chunked transfer and no
        // length, it is never called.
        const QString path = await(InstallerDownload::fetch(hooks.network, QUrl(url), QStringLiteral("2.0"),
            digestOf(installer), [&](std::optional<double> f) { seen.append(f); }));
        if (announced) {
            ASSERT_FALSE(seen.isEmpty());
            EXPECT_EQ(seen.last(), 1.0);
        } else {
            EXPECT_TRUE(seen.isEmpty());
        }
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }
    // The dialog runs without a value until a fraction is known.
    UpdateProgressDialog dialog(QStringLiteral("en"));
    // A range of 0 to 0 makes the bar a busy indicator until setFraction gives it a range; 0.5
    // then lands at half the maximum.
    EXPECT_EQ(dialog.bar()->maximum(), 0);
    dialog.setFraction(0.5);
    EXPECT_EQ(dialog.bar()->value(), dialog.bar()->maximum() / 2);
}

TEST(InstallerRulesTest, VersionNamesAndAddresses)
{
    // Dotted numbers with - or + parts and a lone letter pass. Refused are an empty name, path
    // parts, .., a backslash, a colon, a leading dot or dash, a space, a semicolon and a
    // 65-character name.
    for (const char* plain : {"1.5.0", "2.0.0-beta.1", "1.0+build", "a"})
        EXPECT_TRUE(InstallerDownload::isPlainVersionName(QString::fromUtf8(plain))) << plain;
    for (const char* refused : {"", "9.0/../x", "..", "1..2", "a\\b", "C:1", ".hidden", "-x", "1 0", "1.0;rm",
             QByteArray(65, '1').constData()})
        EXPECT_FALSE(InstallerDownload::isPlainVersionName(QString::fromUtf8(refused))) << refused;
    for (const char* allowed :
        {"https://example.invalid/a.exe", "http://127.0.0.1:8/a.exe", "http://localhost/a.exe", "http://[::1]:5/a"})
        EXPECT_TRUE(InstallerDownload::isAllowedAddress(QUrl(QString::fromUtf8(allowed)))) << allowed;
    for (const char* refused :
        {"http://example.invalid/a.exe", "file:///tmp/a.exe", "ftp://127.0.0.1/a.exe", "https:///a.exe", "a.exe"})
        EXPECT_FALSE(InstallerDownload::isAllowedAddress(QUrl(QString::fromUtf8(refused)))) << refused;
}

} // namespace
} // namespace tavix::test
