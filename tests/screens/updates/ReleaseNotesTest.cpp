/*
 * Tests release notes in several stages: parsing the JSON format, merging built-in and service
 * lists, and picking the versions between two runs. It also covers loading from the bundled asset,
 * the cached copy and the hosted service, the what's-new dialog shown once per update, and the
 * release notes page. The versions and entry helpers build the JSON text, with entry putting a
 * single English line under notes. ReleaseNotesLoadTest points Sources at a changelog.json in the
 * temporary home and at the home store, whose changelogCache key holds the last accepted service
 * answer.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include "UpdatesFixture.h"
#include "screens/updates/ReleaseNotesScreen.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/pages/PageStack.h"
#include "services/store/PrefKeys.h"

namespace tavix::test {
namespace {

QString versions(const QStringList& entries)
{
    return QStringLiteral("{\"versions\":[") + entries.join(QLatin1Char(',')) + QStringLiteral("]}");
}

QString entry(const QString& version, const QString& line, const QString& date = QString())
{
    return QStringLiteral("{\"version\":\"%1\",\"date\":\"%2\",\"notes\":{\"en\":[\"%3\"]}}").arg(version, date, line);
}

QStringList versionsOf(const QList<ReleaseNotes>& notes)
{
    QStringList out;
    for (const ReleaseNotes& n : notes)
        out.append(n.version);
    return out;
}

TEST(ReleaseNotesFormatTest, ParseSkipsOddElementsAndRefusesWrongKinds)
{
    // Elements that are not objects are skipped. Scalar lines become text (2 as "2", true as
    // "true"). The empty object parses to default notes, so two entries remain.
    const QList<ReleaseNotes> read = ReleaseNotes::parse(QStringLiteral(
        R"({"versions":[7,"x",{"version":"1.0","date":"May","notes":{"en":["a",2,true],"de":[]}},{}]})"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].version, QStringLiteral("1.0"));
    EXPECT_EQ(read[0].date, QStringLiteral("May"));
    EXPECT_EQ(read[0].notes.value(QStringLiteral("en")),
        (QStringList{QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("true")}));
    // de has an empty list, so linesFor falls back to the English lines.
    EXPECT_EQ(read[0].linesFor(QStringLiteral("de")),
        (QStringList{QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("true")}));
    EXPECT_EQ(read[1], ReleaseNotes{});
    EXPECT_TRUE(ReleaseNotes::parse(QStringLiteral("{}")).isEmpty());
    // toJson writes back the same object that the entry text parses to.
    EXPECT_EQ(ReleaseNotes::parse(versions({entry(QStringLiteral("1.0"), QStringLiteral("a"))})).first().toJson(),
        QJsonDocument::fromJson(entry(QStringLiteral("1.0"), QStringLiteral("a")).toUtf8()).object());

    // Wrong kinds throw ReleaseNotesError instead of being skipped. This covers a missing versions
    // array, a non-string version or date, notes that aren't an object, a language that isn't an
    // array, and text that isn't a JSON object at all.
    for (const char* broken :
        {"", "[]", "{\"versions\":{}}", R"({"versions":[{"version":1}]})", R"({"versions":[{"date":false}]})",
            R"({"versions":[{"notes":[]}]})", R"({"versions":[{"notes":{"en":"a"}}]})", "{"}) {
        EXPECT_THROW(ReleaseNotes::parse(QString::fromUtf8(broken)), ReleaseNotesError) << broken;
    }
}

TEST(ReleaseNotesFormatTest, MergeLetsTheSecondListWinAndSortsNewestFirst)
{
    // Within one list the later duplicate wins ("older twin"). Across lists the service wins
    // ("service"). The entry with an empty version is dropped, leaving three.
    const QList<ReleaseNotes> builtIn =
        ReleaseNotes::parse(versions({entry(QStringLiteral("2.0.0"), QStringLiteral("old")),
            entry(QStringLiteral("2.1.0"), QStringLiteral("built-in")),
            entry(QStringLiteral("2.0.0"), QStringLiteral("older twin"))}));
    const QList<ReleaseNotes> service = ReleaseNotes::parse(versions({entry(QStringLiteral("2.1.0"),
                                                                          QStringLiteral("service")),
        entry(QStringLiteral(""), QStringLiteral("nameless")), entry(QStringLiteral("2.2.0"), QStringLiteral("new"))}));
    const QList<ReleaseNotes> merged = ReleaseNotes::merge(builtIn, service);
    EXPECT_EQ(
        versionsOf(merged), (QStringList{QStringLiteral("2.2.0"), QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));
    EXPECT_EQ(merged[1].linesFor(QStringLiteral("en")), QStringList{QStringLiteral("service")});
    EXPECT_EQ(merged[2].linesFor(QStringLiteral("en")), QStringList{QStringLiteral("older twin")});

    const QList<ReleaseNotes> all = ReleaseNotes::parse(versions({entry(QStringLiteral("2.0.0"), QStringLiteral("a")),
        entry(QStringLiteral("2.1.0"), QStringLiteral("b")), entry(QStringLiteral("2.1.5"), QStringLiteral("c")),
        entry(QStringLiteral("2.2.0"), QStringLiteral("d")), entry(QStringLiteral("2.3.0"), QStringLiteral("e"))}));
    // notesSince keeps versions above the previous one, up to and including the current, newest
    // first. After 2.0.0, up to 2.2.0, that gives 2.2.0, 2.1.5 and 2.1.0.
    EXPECT_EQ(versionsOf(notesSince(all, QStringLiteral("2.0.0"), QStringLiteral("2.2.0"))),
        (QStringList{QStringLiteral("2.2.0"), QStringLiteral("2.1.5"), QStringLiteral("2.1.0")}));
    EXPECT_TRUE(notesSince(all, QStringLiteral("2.1.0"), QStringLiteral("2.1.0.7")).isEmpty());
}

class ReleaseNotesLoadTest : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        asset = homeFile(QStringLiteral("changelog.json"));
        // The asset file and the home store are the two local sources.
        sources.assetPath = asset;
        writeAsset(versions({entry(QStringLiteral("2.0.0"), QStringLiteral("asset 2.0")),
            entry(QStringLiteral("2.1.0"), QStringLiteral("asset 2.1"))}));
    }
    void writeAsset(const QString& text) { put(asset, text.toUtf8()); }
    std::optional<QString> cache() const { return homeStore().find(PrefKeys::changelogCache); }

    QString asset;
    ReleaseNotes::Sources sources{.store = &homeStore()};
};

TEST_F(ReleaseNotesLoadTest, TheServiceReplacesTheCacheOnlyWithANonEmptyReadableAnswer)
{
    // A broken cache counts as none.
    homeStore().set(PrefKeys::changelogCache, QStringLiteral("{broken"));
    // Without the service, load returns the asset's notes, newest first.
    EXPECT_EQ(versionsOf(await(ReleaseNotes::load(sources, false))),
        (QStringList{QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));

    const QString answer = versions({entry(QStringLiteral("2.1.0"), QStringLiteral("service 2.1")),
        entry(QStringLiteral("2.2.0"), QStringLiteral("service 2.2"))});
    hosted->setChangelog(QJsonDocument::fromJson(answer.toUtf8()).object());
    // With the service allowed, its answer is merged over the asset. The raw answer is stored as
    // the cache in its own order, 2.1.0 then 2.2.0.
    QList<ReleaseNotes> loaded = await(ReleaseNotes::load(sources, true));
    EXPECT_EQ(
        versionsOf(loaded), (QStringList{QStringLiteral("2.2.0"), QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));
    EXPECT_EQ(loaded[1].linesFor(QStringLiteral("en")), QStringList{QStringLiteral("service 2.1")});
    ASSERT_TRUE(cache().has_value());
    EXPECT_EQ(
        versionsOf(ReleaseNotes::parse(*cache())), (QStringList{QStringLiteral("2.1.0"), QStringLiteral("2.2.0")}));
    // The changelog request carries no Authorization header.
    EXPECT_FALSE(hosted->requestsTo(QStringLiteral("/api/app/changelog")).last().hasHeader("Authorization"));

    // Empty, unreadable, refused or unreachable answers leave the cached notes in place.
    const QString stored = *cache();
    const QString path = FakeHostedService::pathOf(QStringLiteral("/api/app/changelog"));
    // Five failures run in turn: an empty list, a wrong kind, bytes that don't parse, a 500 with a
    // readable body, and no service at all. Each must leave the stored cache untouched while it is
    // still merged into the result.
    const QList<std::function<void()>> failures{
        [&] {
            hosted->setChangelog(QJsonObject{{QStringLiteral("versions"), QJsonArray()}});
        },
        [&] { hosted->peer().on("GET", path).reply(200, "{\"versions\":[{\"version\":3}]}", "application/json"); },
        [&] { hosted->peer().on("GET", path).reply(200, "\xff\xfe{}", "application/json"); },
        [&] { hosted->peer().on("GET", path).replyJson(500, QJsonDocument::fromJson(answer.toUtf8()).object()); },
        [&] { hosted.reset(); },
    };
    for (qsizetype i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(i);
        failures[i]();
        loaded = await(ReleaseNotes::load(sources, true));
        EXPECT_EQ(versionsOf(loaded),
            (QStringList{QStringLiteral("2.2.0"), QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));
        EXPECT_EQ(cache(), stored);
    }

    // With the asset gone, a load without the service throws even though a cache exists.
    QFile::remove(asset);
    EXPECT_THROW(await(ReleaseNotes::load(sources, false)), ReleaseNotesError);
}

// Notes past the cap are refused as they stream in, announced or not: the cached and built-in
// notes stay, and the rest of the answer is never taken.
TEST_F(ReleaseNotesLoadTest, NotesPastTheirByteCapAreRefusedWhileTheyStream)
{
    const QString path = FakeHostedService::pathOf(QStringLiteral("/api/app/changelog"));
    // The reply runs four slack allowances past the cap, so a reader that stops at the cap never
    // reaches its end.
    const qint64 total = ReleaseNotes::maxRemoteBytes + 4 * socketSlackBytes;
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "streamed without a length");
        PeerReply reply = PeerReply::stream(total);
        if (announced)
            reply.header("Content-Length", QByteArray::number(total));
        hosted->peer().on("GET", path).reply(reply);
        const qint64 before = hosted->peer().streamedBytes();
        EXPECT_EQ(versionsOf(await(ReleaseNotes::load(sources, true))),
            (QStringList{QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));
        // The refused answer is never cached.
        EXPECT_FALSE(cache().has_value());
        // With a Content-Length over the cap, nothing beyond slack is read. Without one, at most
        // the cap plus slack is read.
        EXPECT_LE(
            hosted->peer().streamedBytes() - before, (announced ? 0 : ReleaseNotes::maxRemoteBytes) + socketSlackBytes);
    }
}

TEST_F(ReleaseNotesLoadTest, WhatsNewShowsOnceTheVersionsSinceTheLastRun)
{
    writeAsset(versions({entry(QStringLiteral("2.0.0"), QStringLiteral("a")),
        entry(QStringLiteral("2.1.0"), QStringLiteral("b")), entry(QStringLiteral("2.1.5"), QStringLiteral("c")),
        entry(QStringLiteral("2.2.0"), QStringLiteral("d")), entry(QStringLiteral("2.3.0"), QStringLiteral("e"))}));
    struct Case {
        const char* name;
        std::optional<QString> previous;
        QString current;
        QStringList headings; // empty and dialog: one version without a heading
        bool dialog;
    };
    // Only an upgrade with notes in range opens the dialog. A first run, the same version, a
    // downgrade, a fourth part only and a range with no entries just store the new version.
    const Case cases[] = {
        {"first run", std::nullopt, QStringLiteral("2.2.0"), {}, false},
        {"same version", QString(QStringLiteral("2.2.0")), QStringLiteral("2.2.0"), {}, false},
        {"a downgrade", QString(QStringLiteral("2.2.0")), QStringLiteral("2.1.0"), {}, false},
        {"a fourth part only", QString(QStringLiteral("2.1.0")), QStringLiteral("2.1.0.7"), {}, false},
        {"no notes for the new version", QString(QStringLiteral("2.3.0")), QStringLiteral("2.4.0"), {}, false},
        {"three versions", QString(QStringLiteral("2.0.0")), QStringLiteral("2.2.0"),
            {QStringLiteral("Version 2.2.0"), QStringLiteral("Version 2.1.5"), QStringLiteral("Version 2.1.0")}, true},
        {"one version", QString(QStringLiteral("2.2.0")), QStringLiteral("2.3.0"), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.previous)
            homeStore().set(PrefKeys::lastSeenVersion, *c.previous);
        else
            homeStore().remove(PrefKeys::lastSeenVersion);
        // The new version is stored before the check is awaited, so it is in place while the
        // dialog is still open.
        auto checking = showWhatsNewIfUpdated(window.get(), sources, c.current);
        EXPECT_EQ(homeStore().find(PrefKeys::lastSeenVersion), c.current);
        if (!c.dialog) {
            await(std::move(checking));
            EXPECT_EQ(overlays(), 0);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return overlays() == 1; }));
        QStringList headings;
        // Three versions give three headings, newest first. One version gives none, and every case
        // puts "Version" and the current version in the subtitle.
        for (QLabel* label : overlay()->findChildren<QLabel*>(QStringLiteral("versionHeading")))
            headings.append(label->text());
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(
            overlay()->findChild<QLabel*>(QStringLiteral("subtitle"))->text(), QStringLiteral("Version ") + c.current);
        // Choosing ok closes the dialog and lets the check finish.
        choose(QStringLiteral("ok"));
        await(std::move(checking));
        EXPECT_TRUE(spinUntil([&] { return overlays() == 0; }));
    }

    // A missing asset ends it silently, the version already stored.
    QFile::remove(asset);
    homeStore().set(PrefKeys::lastSeenVersion, QStringLiteral("2.0.0"));
    await(showWhatsNewIfUpdated(window.get(), sources, QStringLiteral("2.2.0")));
    EXPECT_EQ(overlays(), 0);
    EXPECT_EQ(homeStore().find(PrefKeys::lastSeenVersion), QStringLiteral("2.2.0"));
}

TEST_F(ReleaseNotesLoadTest, ThePageShowsTheLocalNotesWhileTheServiceStalls)
{
    hosted->setChangelog(
        QJsonDocument::fromJson(versions({entry(QStringLiteral("2.1.0"), QStringLiteral("service 2.1"))}).toUtf8())
            .object());
    // stallAfter(0) holds the changelog request without sending any of the answer.
    hosted->route("GET", QStringLiteral("/api/app/changelog")).stallAfter(0);
    auto* stack = new PageStack(window.get());
    stack->resize(window->size());
    stack->setFirst(new QWidget, QStringLiteral("home"));
    stack->show();
    auto* page = new ReleaseNotesScreen(sources);
    stack->push(QStringLiteral("release_notes"), page);
    // The asset notes appear while the stalled request keeps remoteDone false.
    ASSERT_TRUE(spinUntil([&] { return page->shown().has_value(); }));
    EXPECT_FALSE(page->remoteDone());
    EXPECT_EQ(versionsOf(*page->shown()), (QStringList{QStringLiteral("2.1.0"), QStringLiteral("2.0.0")}));
    QStringList lines;
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("noteLine")))
        lines.append(label->text());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("asset 2.1"), QStringLiteral("asset 2.0")}));

    // The service's answer replaces them when it comes (here on the client's retry after the
    // stalled connection drops); its lines win for the same version.
    hosted->route("GET", QStringLiteral("/api/app/changelog"));
    hosted->peer().closeConnections();
    ASSERT_TRUE(spinUntil([&] { return page->remoteDone(); }));
    lines.clear();
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("noteLine")))
        lines.append(label->text());
    // service 2.1 replaces asset 2.1, while 2.0.0 keeps its asset line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("service 2.1"), QStringLiteral("asset 2.0")}));
}

} // namespace
} // namespace tavix::test
