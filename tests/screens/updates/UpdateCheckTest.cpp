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
        EXPECT_EQ(UpdateService::compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.all);
        EXPECT_EQ(ReleaseNotes::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.three);
    }
    EXPECT_EQ(ProgramVersion::fromProduct(QStringLiteral("1.4.0+12")), "1.4.0");
    EXPECT_EQ(ProgramVersion::fromProduct(QString()), "");
}

using UpdateCheckTest = UpdatesTest;

TEST_F(UpdateCheckTest, OffersOnlyANewerVersionAndReadsItsMembersLeniently)
{
    const QJsonObject base{
        {"update", true},
        {"latest", "1.4.0.1"},
        {"url", "https://example.invalid/setup.exe"},
        {"notes", QJsonObject{{"en", "Faster."}, {"de", 5}}},
        {"changes", QJsonArray{QJsonObject{{"version", "1.4.0.1"}, {"notes", QJsonObject{{"en", QJsonArray{"a"}}}}}}},
        {"sha256", "AB"},
    };
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        bool offered;
    };
    const Case cases[] = {
        {"newer in a fourth part", [](QJsonObject&) {}, true},
        {"update false", [](QJsonObject& a) { a["update"] = false; }, false},
        {"update as text", [](QJsonObject& a) { a["update"] = "true"; }, false},
        {"equal latest", [](QJsonObject& a) { a["latest"] = "1.4.0"; }, false},
        {"older latest", [](QJsonObject& a) { a["latest"] = "1.3.9"; }, false},
        {"latest not a text", [](QJsonObject& a) { a["latest"] = 2; }, false},
        {"no url", [](QJsonObject& a) { a.remove("url"); }, false},
        {"sha256 not a text", [](QJsonObject& a) { a["sha256"] = 12; }, false},
        {"sha256 null", [](QJsonObject& a) { a["sha256"] = QJsonValue::Null; }, false},
        {"no sha256", [](QJsonObject& a) { a.remove("sha256"); }, true},
        {"malformed changes",
            [](QJsonObject& a) {
                a["changes"] = QJsonArray{QJsonObject{{"version", 3}}};
            },
            true},
        {"changes not a list", [](QJsonObject& a) { a["changes"] = "x"; }, true},
        {"notes not an object", [](QJsonObject& a) { a["notes"] = "x"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer = base;
        c.change(answer);
        hosted->setVersionAnswer(answer);
        const std::optional<UpdateInfo> info = await(UpdateService::fetch(hooks.network, hooks.version));
        ASSERT_EQ(info.has_value(), c.offered);
        if (!info)
            continue;
        EXPECT_EQ(info->latest, answer.value("latest").toString());
        EXPECT_EQ(info->url, "https://example.invalid/setup.exe");
        EXPECT_EQ(info->notes.value("en"), answer.value("notes").isObject() ? "Faster." : "");
        EXPECT_FALSE(info->notes.contains("de"));
        EXPECT_EQ(info->sha256.has_value(), answer.contains("sha256"));
        EXPECT_EQ(info->changes.size(),
            QString(c.name) == "newer in a fourth part" || QString(c.name) == "no sha256"
                    || QString(c.name) == "notes not an object"
                ? 1
                : 0);
    }

    // The request: platform and version, and nothing of the account.
    const PeerRequest request = hosted->requestsTo("/api/app/version").last();
    EXPECT_EQ(request.query.queryItemValue("platform"), "linux");
    EXPECT_EQ(request.query.queryItemValue("version"), "1.4.0");
    EXPECT_FALSE(request.hasHeader("Authorization"));

    hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).replyJson(503, base);
    EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version)).has_value());
    hosted->peer().on("GET", FakeHostedService::pathOf("/api/app/version")).reply(200, "[1,2]", "application/json");
    EXPECT_FALSE(await(UpdateService::fetch(hooks.network, hooks.version)).has_value());
}

TEST_F(UpdateCheckTest, TheStartupCheckSkipsTheSkippedVersionAndAGoneView)
{
    hosted->setVersionAnswer({{"update", true}, {"latest", "1.5.0"}, {"url", "https://example.invalid/dl"}});
    homeStore().setString(PrefKeys::updateSkipVersion, QStringLiteral("1.5.0"));
    await(UpdateService::checkOnStartup(window.get(), hooks));
    EXPECT_EQ(overlays(), 0);

    await(UpdateService::checkOnStartup(QPointer<QWidget>(), hooks));
    EXPECT_EQ(overlays(), 0);

    // A later version is offered again; "Skip this version" stores it.
    hosted->setVersionAnswer({{"update", true}, {"latest", "1.6.0"}, {"url", "https://example.invalid/dl"}});
    auto checking = UpdateService::checkOnStartup(window.get(), hooks);
    ASSERT_TRUE(spinUntil([&] { return overlays() == 1; }));
    EXPECT_NE(overlay()->findChild<QWidget*>("title"), nullptr);
    choose(UpdateDialog::skipChoice);
    await(std::move(checking));
    EXPECT_EQ(homeStore().getString(PrefKeys::updateSkipVersion), "1.6.0");
    EXPECT_TRUE(browser.opened.isEmpty());

    // Unreachable service: silent.
    hosted.reset();
    await(UpdateService::checkOnStartup(window.get(), hooks));
    EXPECT_EQ(overlays(), 0);
}

TEST_F(UpdateCheckTest, TheDialogShowsTheChangesOrElseTheNoteOfTheLanguage)
{
    UpdateInfo info{"1.5.0", "https://example.invalid/dl", {{"de", "Neu."}}, {}, std::nullopt};
    struct Case {
        QMap<QString, QString> notes;
        QList<ReleaseNotes> changes;
        QString note; // empty: none shown
        int headings;
    };
    const ReleaseNotes entry{"1.5.0", "", {{"en", {"One", "Two"}}}};
    const Case cases[] = {
        {{{"de", "Neu."}}, {}, QString(), 0},
        {{{"de", "Neu."}, {"en", "New."}}, {}, "New.", 0},
        {{{"en", "New."}}, {entry, entry}, QString(), 2},
    };
    for (const Case& c : cases) {
        info.notes = c.notes;
        info.changes = c.changes;
        UpdateDialog dialog(info, "fr");
        auto* note = dialog.findChild<QLabel*>("note");
        EXPECT_EQ(note ? note->text() : QString(), c.note);
        EXPECT_EQ(dialog.findChildren<QLabel*>("versionHeading").size(), c.headings);
        if (c.headings) {
            EXPECT_EQ(dialog.findChildren<QLabel*>("noteLine").first()->text(), QStringLiteral("•  One"));
        }
    }
}

} // namespace
} // namespace tavix::test
