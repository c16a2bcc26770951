/*
 * Tests the update check from version comparison up to the prompt shown at startup. A table checks
 * the two version comparers, and a fetch test feeds edited answers through the fake hosted service
 * to see which ones yield an offer and how leniently each member is read. Further tests cover the
 * byte cap on the answer, the startup check against the skipped version, and what the dialog picks
 * to show. Each fetch runs against the fixture, which reports version 1.4.0, and `await` drives
 * each task to its end.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include "UpdatesFixture.h"
#include "screens/updates/UpdateDialog.h"
#include "services/store/PreferencesStore.h"
#include "services/store/PrefKeys.h"

namespace tavix::test {
namespace {

TEST(UpdateVersionsTest, EveryPartCountsInTheUpdateCheckAndThreeInTheReleaseNotes)
{
    // `a` is compared with `b`. `all` is the expected result of the update check and `three` the
    // expected result of the release notes comparer.
    struct Case {
        const char* a;
        const char* b;
        int all;
        int three;
    };
    const Case cases[] = {
        {"1.4.0.1", "1.4.0", 1, 0},
        {"1.2", "1.2.0", 0, 0},
        {"1.2.3", "1.2.10", -1, -1},
        {"2.0", "1.9.9", 1, 1},
        {"1.0.0-beta", "1.0.0", 0, 0},
        {"1.0.1-beta", "1.0.0", 0, 0},
        {"1.4.0+12", "1.4.0", 0, 0},
        {"1.4.1+1", "1.4.0+99", 1, 1},
        {" 1 . 5 ", "1.5", 0, 0},
        {"2.1.0.5", "2.1.0", 1, 0},
        {"", "0", 0, 0},
        {"x.y", "0.0.1", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateService::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.all);
        // Swapping the arguments must negate the result, so the check is antisymmetric for every
        // row.
        EXPECT_EQ(UpdateService::compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.all);
        EXPECT_EQ(ReleaseNotes::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.three);
    }
    // The product version loses its build suffix, so "1.4.0+12" gives "1.4.0", and an empty
    // product gives an empty version.
    EXPECT_EQ(ProgramVersion::fromProduct(QStringLiteral("1.4.0+12")), QStringLiteral("1.4.0"));
    EXPECT_EQ(ProgramVersion::fromProduct(QString()), QStringLiteral(""));
}

using UpdateCheckTest = UpdatesTest;

TEST_F(UpdateCheckTest, OffersOnlyANewerVersionAndReadsItsMembersLeniently)
{
    // The German note is a number, so it must be dropped, and the one change entry carries its
    // English notes as a list of lines.
    const QJsonObject base{
        {QStringLiteral("update"), true},
        {QStringLiteral("latest"), QStringLiteral("1.4.0.1")},
        {QStringLiteral("url"), QStringLiteral("https://example.invalid/setup.exe")},
        {QStringLiteral("notes"),
            QJsonObject{{QStringLiteral("en"), QStringLiteral("Faster.")}, {QStringLiteral("de"), 5}}},
        {QStringLiteral("changes"),
            QJsonArray{QJsonObject{{QStringLiteral("version"), QStringLiteral("1.4.0.1")},
                {QStringLiteral("notes"), QJsonObject{{QStringLiteral("en"), QJsonArray{QStringLiteral("a")}}}}}}},
        {QStringLiteral("sha256"), QStringLiteral("AB")},
    };
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        bool offered;
    };
    // "update" must be the JSON boolean true, "latest" a newer text and "url" present. sha256 may
    // be missing but not null or non-text. Bad "changes" or "notes" only empty those members and
    // still offer the update.
    const Case cases[] = {
        {"newer in a fourth part", [](QJsonObject&) {}, true},
        {"update false", [](QJsonObject& a) { a[QStringLiteral("update")] = false; }, false},
        {"update as text", [](QJsonObject& a) { a[QStringLiteral("update")] = QStringLiteral("true"); }, false},
        {"equal latest", [](QJsonObject& a) { a[QStringLiteral("latest")] = QStringLiteral("1.4.0"); }, false},
        {"older latest", [](QJsonObject& a) { a[QStringLiteral("latest")] = QStringLiteral("1.3.9"); }, false},
        {"latest not a text", [](QJsonObject& a) { a[QStringLiteral("latest")] = 2; }, false},
        {"no url", [](QJsonObject& a) { a.remove(QStringLiteral("url")); }, false},
        {"sha256 not a text", [](QJsonObject& a) { a[QStringLiteral("sha256")] = 12; }, false},
        {"sha256 null", [](QJsonObject& a) { a[QStringLiteral("sha256")] = QJsonValue::Null; }, false},
        {"no sha256", [](QJsonObject& a) { a.remove(QStringLiteral("sha256")); }, true},
        {"malformed changes",
            [](QJsonObject& a) {
                a[QStringLiteral("changes")] = QJsonArray{QJsonObject{{QStringLiteral("version"), 3}}};
            },
            true},
        {"changes not a list", [](QJsonObject& a) { a[QStringLiteral("changes")] = QStringLiteral("x"); }, true},
        {"notes not an object", [](QJsonObject& a) { a[QStringLiteral("notes")] = QStringLiteral("x"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer = base;
        c.change(answer);
        hosted->setVersionAnswer(answer);
        // Without a third argument, fetch uses its default time limit.
        const std::optional<UpdateInfo> info = await(UpdateService::fetch(hooks.network, hooks.version));
        ASSERT_EQ(info.has_value(), c.offered);
        if (!info)
            continue;
        EXPECT_EQ(info->latest, answer.value(QStringLiteral("latest")).toString());
        EXPECT_EQ(info->url, QStringLiteral("https://example.invalid/setup.exe"));
        // When "notes" is not an object the notes map is empty, so looking up "en" yields an empty
        // string.
        EXPECT_EQ(info->notes.value(QStringLiteral("en")),
            answer.value(QStringLiteral("notes")).isObject() ? QStringLiteral("Faster.") : QStringLiteral(""));
        EXPECT_FALSE(info->notes.contains(QStringLiteral("de")));
        // sha256 is present in the result exactly when the answer had one, since the non-text and
        // null cases are never offered.
        EXPECT_EQ(info->sha256.has_value(), answer.contains(QStringLiteral("sha256")));
        // Only the offered cases that keep the base's well-formed list expect its one entry.
        // "malformed changes" and "changes not a list" expect none.
        EXPECT_EQ(info->changes.size(),
            QString::fromUtf8(c.name) == QStringLiteral("newer in a fourth part")
                    || QString::fromUtf8(c.name) == QStringLiteral("no sha256")
                    || QString::fromUtf8(c.name) == QStringLiteral("notes not an object")
                ? 1
                : 0);
    }

    // The request: platform and version, and nothing of the account.
    const PeerRequest request = hosted->requestsTo(QStringLiteral("/api/app/version")).last();
    // The last recorded request is the one from the final case. The platform is linux and the
    // version has no build suffix ("1.4.0+7" in the fixture).
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("platform")), QStringLiteral("linux"));
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("version")), QStringLiteral("1.4.0"));
    EXPECT_FALSE(request.hasHeader("Authorization"));

    // A 503 status refuses the answer even though its body is the valid base.
    hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).replyJson(503, base);
    EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version)).has_value());
    // A JSON array instead of an object is refused as well.
    hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).reply(200, "[1,2]", "application/json");
    EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version)).has_value());
    // An answer held back past the limit ends the check as silently.
    hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).replyJson(200, base).delayHead(5000);
    // Counting first shows that the held-back request was sent exactly once, with no retry after
    // the limit.
    const qsizetype asked = hosted->requestsTo(QStringLiteral("/api/app/version")).size();
    // The limit of 300 is far below the head delay of 5000, so the fetch gives up before any reply
    // arrives.
    EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version, 300)).has_value());
    EXPECT_EQ(hosted->requestsTo(QStringLiteral("/api/app/version")).size(), asked + 1);
}

// An answer past the cap ends the check as silently as any failure, announced or not, and the
// rest of it is never taken.
TEST_F(UpdateCheckTest, AnAnswerPastItsByteCapIsRefusedWhileItStreams)
{
    // Four slack margins past the cap mean that reading the whole answer would clearly exceed
    // either bound below.
    const qint64 total = VersionCheck::maxAnswerBytes + 4 * socketSlackBytes;
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "streamed without a length");
        PeerReply reply = PeerReply::stream(total);
        if (announced)
            reply.header("Content-Length", QByteArray::number(total));
        hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).reply(reply);
        const qint64 before = hosted->peer().streamedBytes();
        EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version)).has_value());
        // An announced length over the cap is refused before the body, leaving only socket slack.
        // Without a length, reading stops within the cap plus slack.
        EXPECT_LE(
            hosted->peer().streamedBytes() - before, (announced ? 0 : VersionCheck::maxAnswerBytes) + socketSlackBytes);
    }
}

// hosted offers 1.5.0, which is also the stored skipped version, so no dialog may open.
TEST_F(UpdateCheckTest, TheStartupCheckSkipsTheSkippedVersionAndAGoneView)
{
    hosted->setVersionAnswer({{QStringLiteral("update"), true}, {QStringLiteral("latest"), QStringLiteral("1.5.0")},
        {QStringLiteral("url"), QStringLiteral("https://example.invalid/dl")}});
    homeStore().set(PrefKeys::updateSkipVersion, QStringLiteral("1.5.0"));
    // Reloading the setting makes the hooks see the stored value the way a fresh start would.
    readSkippedVersion();
    await(UpdatePrompt::checkOnStartup(window.get(), hooks));
    EXPECT_EQ(overlays(), 0);

    // With a null view the check must end without opening anything.
    await(UpdatePrompt::checkOnStartup(QPointer<QWidget>(), hooks));
    EXPECT_EQ(overlays(), 0);

    // A later version is offered again; "Skip this version" stores it.
    hosted->setVersionAnswer({{"update", true}, {"latest", "1.6.0"}, {"url", "https://example.invalid/dl"}});
    // The task is held unawaited because it completes only after a button in the dialog is
    // pressed. spinUntil runs events until the overlay appears.
    auto checking = UpdatePrompt::checkOnStartup(window.get(), hooks);
    ASSERT_TRUE(spinUntil([&] { return overlays() == 1; }));
    EXPECT_NE(overlay()->findChild<QWidget*>(QStringLiteral("title")), nullptr);
    choose(UpdateDialog::skipChoice);
    await(std::move(checking));
    EXPECT_EQ(homeStore().find(PrefKeys::updateSkipVersion), QStringLiteral("1.6.0"));
    // Skipping must store the offered version and open nothing in the browser.
    EXPECT_TRUE(browser.opened.isEmpty());

    // Unreachable service: silent.
    hosted.reset();
    await(UpdatePrompt::checkOnStartup(window.get(), hooks));
    EXPECT_EQ(overlays(), 0);
}

// The dialog is built for language "fr", which no note has. A note shows only in English as the
// fallback, and only when there are no changes.
TEST_F(UpdateCheckTest, TheDialogShowsTheChangesOrElseTheNoteOfTheLanguage)
{
    // The fields are the latest version, the url, the notes by language, the changes and sha256.
    UpdateInfo info{QStringLiteral("1.5.0"), QStringLiteral("https://example.invalid/dl"),
        {{QStringLiteral("de"), QStringLiteral("Neu.")}}, {}, std::nullopt};
    struct Case {
        QMap<QString, QString> notes;
        QList<ReleaseNotes> changes;
        QString note; // empty: none shown
        int headings;
    };
    const ReleaseNotes entry{QStringLiteral("1.5.0"), QStringLiteral(""),
        {{QStringLiteral("en"), {QStringLiteral("One"), QStringLiteral("Two")}}}};
    const Case cases[] = {
        {{{QStringLiteral("de"), QStringLiteral("Neu.")}}, {}, QString(), 0},
        {{{QStringLiteral("de"), QStringLiteral("Neu.")}, {QStringLiteral("en"), QStringLiteral("New.")}}, {},
            QStringLiteral("New."), 0},
        {{{QStringLiteral("en"), QStringLiteral("New.")}}, {entry, entry}, QString(), 2},
    };
    for (const Case& c : cases) {
        info.notes = c.notes;
        info.changes = c.changes;
        UpdateDialog dialog(info, QStringLiteral("fr"));
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        EXPECT_EQ(note ? note->text() : QString(), c.note);
        EXPECT_EQ(dialog.findChildren<QLabel*>(QStringLiteral("versionHeading")).size(), c.headings);
        // Note lines are drawn as a bullet followed by two spaces, and the first comes from the
        // first entry's English list.
        if (c.headings) {
            EXPECT_EQ(
                dialog.findChildren<QLabel*>(QStringLiteral("noteLine")).first()->text(), QStringLiteral("•  One"));
        }
    }
}

} // namespace
} // namespace tavix::test
