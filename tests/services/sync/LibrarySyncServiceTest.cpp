#include <QJsonDocument>
#include <QSignalSpy>

#include "services/accounts/AccountsFixture.h"
#include "models/json/OrderedJsonReader.h"
#include "services/store/PreferencesStore.h"
#include "services/sync/LibrarySyncService.h"

using namespace tavix::test;

namespace {
LocalSong song(const QString& id, const QString& title)
{
    return LocalSong{
        id, title, QStringLiteral("X"), QStringLiteral("Al"), QStringLiteral("/music/") + id + QStringLiteral(".mp3")};
}

OrderedJson libraryOf(const PeerRequest& push)
{
    return OrderedJsonReader::parseObject(push.body).value_or(OrderedJson()).value(QStringLiteral("library"));
}
} // namespace

class LibrarySyncServiceTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // No timer of its own during a test unless the test asks for one.
        limits.debounceMs = 60000;
        settings.saveLocalSongs(
            {song(QStringLiteral("local_a"), QStringLiteral("A")), song(QStringLiteral("local_b"), QStringLiteral("B")),
                song(QStringLiteral("local_c"), QStringLiteral("C"))});
        ann = signIn(accounts, QStringLiteral("ann"));
        hosted->peer().clearRequests();
        sync = std::make_unique<LibrarySyncService>(accounts, settings, limits);
        sync->init();
    }
    void TearDown() override
    {
        sync.reset();
        AccountsTest::TearDown();
    }

    // Attaches to the active user and waits for the run it starts.
    void attachAndWait()
    {
        QSignalSpy notified(sync.get(), &LibrarySyncService::changed);
        sync->attach(accounts.user()->id);
        ASSERT_TRUE(spinUntil([&] { return notified.count() >= 2 && !sync->busy(); }));
    }
    bool runNow() { return await(sync->syncNow()); }
    qsizetype gets() const { return hosted->requestsTo(QStringLiteral("/api/me/library")).size() - posts(); }
    qsizetype posts() const
    {
        qsizetype n = 0;
        for (const PeerRequest& r : hosted->requestsTo(QStringLiteral("/api/me/library")))
            n += r.method == "POST";
        return n;
    }
    QString base(const QString& userId = QStringLiteral("ann")) const
    {
        return settings.getRaw(LibrarySyncService::baseKey(userId, homeSettings().pid())).value_or(QStringLiteral(""));
    }

    SettingsService settings = homeSettings();
    AccountService accounts{homeStore()};
    SavedAccount ann;
    LibrarySyncService::Limits limits;
    std::unique_ptr<LibrarySyncService> sync;
};

TEST_F(LibrarySyncServiceTest, FirstPushThenARunWithoutChangesOnlyReads)
{
    settings.setFavorite(QStringLiteral("local_a"), true);
    settings.createPlaylist(QStringLiteral("Road"));
    attachAndWait();
    EXPECT_TRUE(sync->lastSync());
    EXPECT_FALSE(sync->lastError());
    ASSERT_EQ(posts(), 1);
    const PeerRequest push = hosted->requestsTo(QStringLiteral("/api/me/library")).last();
    EXPECT_EQ(QJsonDocument::fromJson(push.body).object().value(QStringLiteral("baseRev")), 0);
    const OrderedJson sent = libraryOf(push);
    EXPECT_TRUE(
        sent.value(QStringLiteral("favorites")).value(QStringLiteral("a|x")).value(QStringLiteral("on")).isTrue());
    EXPECT_EQ(sent.value(QStringLiteral("playlists")).size(), 1);
    EXPECT_EQ(hosted->libraryRev(QStringLiteral("ann")), 1);
    EXPECT_EQ(OrderedJsonReader::parse(base().toUtf8()).value(), *hosted->library(QStringLiteral("ann")));

    hosted->peer().clearRequests();
    EXPECT_TRUE(runNow());
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(posts(), 0);
    EXPECT_FALSE(base().isEmpty());
}

TEST_F(LibrarySyncServiceTest, ThreeConflictsAreMergedAndAFourthFailsTheRun)
{
    settings.setFavorite(QStringLiteral("local_a"), true);
    attachAndWait();
    // Another device pushes before each of our pushes.
    int moves = 3;
    hosted->beforePush([&](const QString& userId) {
        if (moves-- <= 0)
            return;
        OrderedJson doc = hosted->library(userId).value();
        OrderedJson favorites = doc.value(QStringLiteral("favorites"));
        favorites.insert(QStringLiteral("other%1|x").arg(moves),
            OrderedJson::object({{QStringLiteral("t"), 1}, {QStringLiteral("on"), true}}));
        doc.insert(QStringLiteral("favorites"), favorites);
        hosted->setLibrary(userId, doc, hosted->libraryRev(userId) + 1);
    });
    settings.setFavorite(QStringLiteral("local_b"), true);
    hosted->peer().clearRequests();
    EXPECT_TRUE(runNow());
    EXPECT_EQ(posts(), 4);
    const OrderedJson favorites = hosted->library(QStringLiteral("ann"))->value(QStringLiteral("favorites"));
    EXPECT_TRUE(favorites.contains(QStringLiteral("b|x")) && favorites.contains(QStringLiteral("other0|x"))
        && favorites.contains(QStringLiteral("other2|x")));

    moves = 100;
    const QString before = base();
    settings.setFavorite(QStringLiteral("local_c"), true);
    hosted->peer().clearRequests();
    EXPECT_FALSE(runNow());
    EXPECT_EQ(posts(), 4);
    EXPECT_EQ(sync->lastError(), QStringLiteral("conflict"));
    EXPECT_EQ(base(), before);
}

TEST_F(LibrarySyncServiceTest, ARunWhoseUserChangesDuringTheReadStoresNothing)
{
    attachAndWait();
    signIn(accounts, QStringLiteral("bob"));
    await(accounts.switchTo(QStringLiteral("ann")));
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(300);
    settings.setFavorite(QStringLiteral("local_a"), true);
    const QString before = base();
    hosted->peer().clearRequests();
    auto running = sync->syncNow();
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    await(accounts.switchTo(QStringLiteral("bob")));
    EXPECT_TRUE(await(std::move(running)));
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(base(), before);
    EXPECT_EQ(settings.getFavoriteIds(), QStringList{QStringLiteral("local_a")});
}

TEST_F(LibrarySyncServiceTest, AnUnlikeDuringTheReadIsNotLost)
{
    settings.setFavorite(QStringLiteral("local_a"), true);
    attachAndWait();
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(300);
    hosted->peer().clearRequests();
    auto running = sync->syncNow();
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    settings.setFavorite(QStringLiteral("local_a"), false);
    EXPECT_TRUE(await(std::move(running)));
    // The run leaves the library alone and goes again; that run carries the unlike.
    ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
    EXPECT_TRUE(settings.getFavoriteIds().isEmpty());
    EXPECT_FALSE(hosted->library(QStringLiteral("ann"))
                     ->value(QStringLiteral("favorites"))
                     .value(QStringLiteral("a|x"))
                     .value(QStringLiteral("on"))
                     .isTrue());
}

TEST_F(LibrarySyncServiceTest, AnEditDuringThePushWinsOverWhatTheRunPushed)
{
    attachAndWait();
    hosted->route("POST", QStringLiteral("/api/me/library")).delayHead(300);
    for (const bool likedAtEnd : {false, true}) {
        SCOPED_TRACE(likedAtEnd ? "unlike, then like during the push" : "like, then unlike during the push");
        settings.setFavorite(QStringLiteral("local_a"), likedAtEnd);
        ASSERT_TRUE(runNow());
        hosted->peer().clearRequests();
        if (!likedAtEnd) {
            // Another device likes C meanwhile: the run brings it, and it stays.
            OrderedJson doc =
                hosted->library(QStringLiteral("ann")).value_or(OrderedJson::object({{QStringLiteral("v"), 1}}));
            OrderedJson favorites = doc.value(QStringLiteral("favorites")).isObject()
                ? doc.value(QStringLiteral("favorites"))
                : OrderedJson::object();
            favorites.insert(QStringLiteral("c|x"),
                OrderedJson::object(
                    {{QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch()}, {QStringLiteral("on"), true}}));
            doc.insert(QStringLiteral("favorites"), favorites);
            hosted->setLibrary(QStringLiteral("ann"), doc, hosted->libraryRev(QStringLiteral("ann")) + 1);
        }
        settings.setFavorite(QStringLiteral("local_a"), !likedAtEnd);
        auto running = sync->syncNow();
        ASSERT_TRUE(spinUntil([&] { return posts() == 1; }));
        settings.setFavorite(QStringLiteral("local_a"), likedAtEnd);
        EXPECT_TRUE(await(std::move(running)));
        ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
        EXPECT_EQ(settings.getFavoriteIds().contains(QStringLiteral("local_a")), likedAtEnd);
        EXPECT_EQ(hosted->library(QStringLiteral("ann"))
                      ->value(QStringLiteral("favorites"))
                      .value(QStringLiteral("a|x"))
                      .value(QStringLiteral("on"))
                      .isTrue(),
            likedAtEnd);
        EXPECT_TRUE(settings.getFavoriteIds().contains(QStringLiteral("local_c")));
        EXPECT_TRUE(hosted->library(QStringLiteral("ann"))
                        ->value(QStringLiteral("favorites"))
                        .value(QStringLiteral("c|x"))
                        .value(QStringLiteral("on"))
                        .isTrue());
        // Settled: another run keeps it so.
        EXPECT_TRUE(runNow());
        EXPECT_EQ(settings.getFavoriteIds().contains(QStringLiteral("local_a")), likedAtEnd);
        EXPECT_EQ(hosted->library(QStringLiteral("ann"))
                      ->value(QStringLiteral("favorites"))
                      .value(QStringLiteral("a|x"))
                      .value(QStringLiteral("on"))
                      .isTrue(),
            likedAtEnd);
    }
}

TEST_F(LibrarySyncServiceTest, TwoProfilesOfOneAccountConverge)
{
    PreferencesStore& prefs = homeStore();
    const auto useProfile = [&](const QString& id) {
        prefs.setString(QStringLiteral("active_profile"), id);
        settings.saveLocalSongs(
            {song(QStringLiteral("local_a"), QStringLiteral("A")), song(QStringLiteral("local_b"), QStringLiteral("B")),
                song(QStringLiteral("local_c"), QStringLiteral("C"))});
    };
    useProfile(QStringLiteral("p1"));
    settings.setFavorite(QStringLiteral("local_a"), true);
    settings.createPlaylist(QStringLiteral("One"));
    attachAndWait();
    useProfile(QStringLiteral("p2"));
    settings.setFavorite(QStringLiteral("local_b"), true);
    settings.createPlaylist(QStringLiteral("Two"));
    EXPECT_TRUE(runNow());
    for (const QString profile :
        {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p2")}) {
        prefs.setString(QStringLiteral("active_profile"), profile);
        EXPECT_TRUE(runNow());
    }
    hosted->peer().clearRequests();
    for (const QString profile : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        prefs.setString(QStringLiteral("active_profile"), profile);
        EXPECT_TRUE(runNow());
        EXPECT_EQ(settings.getFavoriteIds().size(), 2) << profile.toStdString();
        EXPECT_EQ(settings.getPlaylists().size(), 2) << profile.toStdString();
    }
    EXPECT_EQ(posts(), 0);
}

TEST_F(LibrarySyncServiceTest, RequestsDuringARunCollapseIntoOneMoreRun)
{
    attachAndWait();
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(200);
    hosted->peer().clearRequests();
    auto first = sync->syncNow();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(await(sync->syncNow()));
    EXPECT_TRUE(await(std::move(first)));
    ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
    EXPECT_EQ(gets(), 2);

    // Ten local changes in a burst give one run after the quiet time.
    limits.debounceMs = 150;
    sync->setLimits(limits);
    hosted->peer().clearRequests();
    for (int i = 0; i < 10; ++i)
        settings.setFavorite(i % 2 ? QStringLiteral("local_a") : QStringLiteral("local_b"), i % 3 == 0);
    ASSERT_TRUE(spinUntil([&] { return gets() == 1 && !sync->busy(); }));
    EXPECT_EQ(gets(), 1);

    // Switched off: changes start nothing; switching on runs at once.
    sync->setEnabled(false);
    EXPECT_FALSE(settings.getSyncEnabled());
    EXPECT_FALSE(await(sync->syncNow()));
    hosted->peer().clearRequests();
    sync->setEnabled(true);
    ASSERT_TRUE(spinUntil([&] { return gets() == 1 && !sync->busy(); }));
}
