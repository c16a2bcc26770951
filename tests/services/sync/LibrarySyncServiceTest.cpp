/*
 * Drives LibrarySyncService against the hosted test server of AccountsTest, which keeps a library
 * document and revision per user and records requests to the library path. A run reads the
 * document with a GET, merges it with the local favorites and playlists and, when there is
 * something to send, pushes with a POST carrying baseRev; the last agreed document is kept as a
 * base under a key per user and profile. The tests cover the first push, conflicting pushes from
 * other devices, user switches and edits during a run, two profiles of one account, and how extra
 * requests, bursts of edits and the enabled switch turn into runs.
 */
#include <QJsonDocument>
#include <QSignalSpy>

#include "services/accounts/AccountsFixture.h"
#include "models/json/JsonText.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/sync/LibrarySyncService.h"
#include "support/SongRecords.h"

using namespace tavix::test;

namespace {
LocalSong song(const QString& id, const QString& title)
{
    return tavix::test::localSong(id,
        {.title = title,
            .artist = QStringLiteral("X"),
            .album = QStringLiteral("Al"),
            .path = QStringLiteral("/music/") + id + QStringLiteral(".mp3")});
}

// The "library" member of a pushed request's JSON body.
nlohmann::ordered_json libraryOf(const PeerRequest& push)
{
    return JsonText::member(JsonText::parseObject(push.body).value_or(nlohmann::ordered_json()), "library");
}
} // namespace

class LibrarySyncServiceTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // No timer of its own during a test unless the test asks for one.
        limits.debounceMs = 60000;
        settings.records().saveLocalSongs(
            {song(QStringLiteral("local_a"), QStringLiteral("A")), song(QStringLiteral("local_b"), QStringLiteral("B")),
                song(QStringLiteral("local_c"), QStringLiteral("C"))});
        // Requests made while signing in are cleared so each test counts from zero.
        ann = signIn(accounts, QStringLiteral("ann"));
        hosted->peer().clearRequests();
        sync = std::make_unique<LibrarySyncService>(accounts, settings, limits);
        sync->init();
    }
    void TearDown() override
    {
        // The service is destroyed before the accounts fixture it uses is torn down.
        sync.reset();
        AccountsTest::TearDown();
    }

    // Attaches to the active user and waits for the run it starts.
    void attachAndWait()
    {
        QSignalSpy notified(sync.get(), &LibrarySyncService::changed);
        sync->attach(accounts.user()->id);
        // Waits for two change signals and for the run to be over.
        ASSERT_TRUE(spinUntil([&] { return notified.count() >= 2 && !sync->busy(); }));
    }
    bool runNow() { return await(sync->syncNow()); }
    // GETs are every library request minus the POSTs.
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
        return settings.store().get(LibrarySyncService::baseKey(userId, homeSettings().pid()));
    }

    SettingsService settings = homeSettings();
    AccountService accounts{homeStore()};
    SavedAccount ann;
    // Defaults, except debounceMs, which SetUp raises.
    LibrarySyncService::Limits limits;
    std::unique_ptr<LibrarySyncService> sync;
};

TEST_F(LibrarySyncServiceTest, FirstPushThenARunWithoutChangesOnlyReads)
{
    settings.collections().setFavorite(QStringLiteral("local_a"), true);
    settings.collections().createPlaylist(QStringLiteral("Road"));
    attachAndWait();
    // A good run records when it ended and leaves no error.
    EXPECT_TRUE(sync->lastSync());
    EXPECT_FALSE(sync->lastError());
    ASSERT_EQ(posts(), 1);
    const PeerRequest push = hosted->requestsTo("/api/me/library").last();
    // The first push is against revision 0; the server then holds revision 1.
    EXPECT_EQ(QJsonDocument::fromJson(push.body).object().value("baseRev"), 0);
    const nlohmann::ordered_json sent = libraryOf(push);
    // The liked song A goes out under a|x with on true, along with the one new playlist.
    EXPECT_TRUE(JsonText::member(JsonText::member(JsonText::member(sent, "favorites"), "a|x"), "on") == true);
    EXPECT_EQ(JsonText::member(sent, "playlists").size(), 1u);
    EXPECT_EQ(hosted->libraryRev("ann"), 1);
    // The stored base equals the server's document after the push.
    EXPECT_TRUE(JsonText::sameValue(JsonText::parse(base().toUtf8()).value(), *hosted->library("ann")));

    hosted->peer().clearRequests();
    // With nothing changed since, a run reads once and pushes nothing.
    EXPECT_TRUE(runNow());
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(posts(), 0);
    EXPECT_FALSE(base().isEmpty());
}

TEST_F(LibrarySyncServiceTest, ThreeConflictsAreMergedAndAFourthFailsTheRun)
{
    settings.collections().setFavorite(QStringLiteral("local_a"), true);
    attachAndWait();
    // Another device pushes before each of our pushes.
    int moves = 3;
    // Before each of our pushes while moves lasts, the hook adds a favorite and raises the
    // revision, so our push is against a stale revision and must merge and retry.
    hosted->beforePush([&](const QString& userId) {
        // moves counts down, so the keys added are other2, then other1, then other0.
        if (moves-- <= 0)
            return;
        nlohmann::ordered_json doc = hosted->library(userId).value();
        nlohmann::ordered_json favorites = JsonText::member(doc, "favorites");
        favorites[JsonText::utf8(QStringLiteral("other%1|x").arg(moves))] =
            nlohmann::ordered_json::object({{"t", 1}, {"on", true}});
        doc["favorites"] = favorites;
        hosted->setLibrary(userId, doc, hosted->libraryRev(userId) + 1);
    });
    settings.collections().setFavorite(QStringLiteral("local_b"), true);
    hosted->peer().clearRequests();
    EXPECT_TRUE(runNow());
    // Three refused pushes and the fourth that lands; b and the other device's favorites all reach
    // the server.
    EXPECT_EQ(posts(), 4);
    const nlohmann::ordered_json favorites = JsonText::member(*hosted->library("ann"), "favorites");
    EXPECT_TRUE(favorites.contains("b|x") && favorites.contains("other0|x") && favorites.contains("other2|x"));

    // Now every push is refused; the run stops after four POSTs, reports "conflict" and keeps the
    // old base.
    moves = 100;
    const QString before = base();
    settings.collections().setFavorite(QStringLiteral("local_c"), true);
    hosted->peer().clearRequests();
    EXPECT_FALSE(runNow());
    EXPECT_EQ(posts(), 4);
    EXPECT_EQ(sync->lastError(), QStringLiteral("conflict"));
    EXPECT_EQ(base(), before);
}

TEST_F(LibrarySyncServiceTest, ARunWhoseUserChangesDuringTheReadStoresNothing)
{
    attachAndWait();
    // A second user signs in, then the first is made active again, so the switch below can happen
    // mid-run.
    signIn(accounts, QStringLiteral("bob"));
    await(accounts.switchTo(QStringLiteral("ann")));
    // The GET reply is held back so the switch lands while the run waits for it.
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(300);
    settings.collections().setFavorite(QStringLiteral("local_a"), true);
    const QString before = base();
    hosted->peer().clearRequests();
    auto running = sync->syncNow();
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    await(accounts.switchTo(QStringLiteral("bob")));
    // The run still reports success, yet it neither pushes nor stores a base, and the local like
    // stays.
    EXPECT_TRUE(await(std::move(running)));
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(base(), before);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList{QStringLiteral("local_a")});
}

TEST_F(LibrarySyncServiceTest, AnUnlikeDuringTheReadIsNotLost)
{
    settings.collections().setFavorite(QStringLiteral("local_a"), true);
    attachAndWait();
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(300);
    hosted->peer().clearRequests();
    auto running = sync->syncNow();
    // The unlike lands after the GET went out, while its reply is held back.
    ASSERT_TRUE(hosted->peer().waitForRequests(1));
    settings.collections().setFavorite(QStringLiteral("local_a"), false);
    EXPECT_TRUE(await(std::move(running)));
    // The run leaves the library alone and goes again; that run carries the unlike.
    ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
    // The follow-up run carried the unlike: nothing liked locally and a|x not on at the server.
    EXPECT_TRUE(settings.collections().getFavoriteIds().isEmpty());
    EXPECT_FALSE(JsonText::member(JsonText::member(JsonText::member(*hosted->library("ann"), "favorites"), "a|x"), "on")
        == true);
}

TEST_F(LibrarySyncServiceTest, AnEditDuringThePushWinsOverWhatTheRunPushed)
{
    attachAndWait();
    // Each POST reply is held back so an edit can land while a push is in flight.
    hosted->route("POST", QStringLiteral("/api/me/library")).delayHead(300);
    for (const bool likedAtEnd : {false, true}) {
        SCOPED_TRACE(likedAtEnd ? "unlike, then like during the push" : "like, then unlike during the push");
        // First settles the end state on both sides, so the flip below is a real change to push.
        settings.collections().setFavorite(QStringLiteral("local_a"), likedAtEnd);
        ASSERT_TRUE(runNow());
        hosted->peer().clearRequests();
        if (!likedAtEnd) {
            // Another device likes C meanwhile: the run brings it, and it stays.
            nlohmann::ordered_json doc = hosted->library("ann").value_or(nlohmann::ordered_json::object({{"v", 1}}));
            nlohmann::ordered_json favorites = JsonText::member(doc, "favorites").is_object()
                ? JsonText::member(doc, "favorites")
                : nlohmann::ordered_json::object();
            favorites["c|x"] =
                nlohmann::ordered_json::object({{"t", QDateTime::currentMSecsSinceEpoch()}, {"on", true}});
            doc["favorites"] = favorites;
            hosted->setLibrary("ann", doc, hosted->libraryRev("ann") + 1);
        }
        settings.collections().setFavorite(QStringLiteral("local_a"), !likedAtEnd);
        auto running = sync->syncNow();
        // Once the POST is in flight, the earlier state is restored; this later edit must outlive
        // what the run pushed.
        ASSERT_TRUE(spinUntil([&] { return posts() == 1; }));
        settings.collections().setFavorite(QStringLiteral("local_a"), likedAtEnd);
        EXPECT_TRUE(await(std::move(running)));
        // A second GET means the follow-up run happened.
        ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
        EXPECT_EQ(settings.collections().getFavoriteIds().contains("local_a"), likedAtEnd);
        EXPECT_EQ(
            JsonText::member(JsonText::member(JsonText::member(*hosted->library("ann"), "favorites"), "a|x"), "on")
                == true,
            likedAtEnd);
        EXPECT_TRUE(settings.collections().getFavoriteIds().contains("local_c"));
        EXPECT_TRUE(
            JsonText::member(JsonText::member(JsonText::member(*hosted->library("ann"), "favorites"), "c|x"), "on")
            == true);
        // Settled: another run keeps it so.
        EXPECT_TRUE(runNow());
        EXPECT_EQ(settings.collections().getFavoriteIds().contains("local_a"), likedAtEnd);
        EXPECT_EQ(
            JsonText::member(JsonText::member(JsonText::member(*hosted->library("ann"), "favorites"), "a|x"), "on")
                == true,
            likedAtEnd);
    }
}

TEST_F(LibrarySyncServiceTest, TwoProfilesOfOneAccountConverge)
{
    PreferencesStore& prefs = homeStore();
    // Selects a profile by its raw name and saves the same local songs, so the keys match across
    // profiles.
    const auto useProfile = [&](const QString& id) {
        prefs.setString(QStringLiteral("active_profile"), id);
        settings.records().saveLocalSongs(
            {song(QStringLiteral("local_a"), QStringLiteral("A")), song(QStringLiteral("local_b"), QStringLiteral("B")),
                song(QStringLiteral("local_c"), QStringLiteral("C"))});
    };
    useProfile(QStringLiteral("p1"));
    settings.collections().setFavorite(QStringLiteral("local_a"), true);
    settings.collections().createPlaylist(QStringLiteral("One"));
    // p1 syncs first; p2 then adds its own like and playlist and syncs.
    attachAndWait();
    useProfile(QStringLiteral("p2"));
    settings.collections().setFavorite(QStringLiteral("local_b"), true);
    settings.collections().createPlaylist(QStringLiteral("Two"));
    EXPECT_TRUE(runNow());
    // Alternating runs let each profile take in what the other pushed.
    for (const QString& profile :
        {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p2")}) {
        prefs.setString(QStringLiteral("active_profile"), profile);
        EXPECT_TRUE(runNow());
    }
    hosted->peer().clearRequests();
    // Both profiles now hold both likes and both playlists, and no POST is left to make.
    for (const QString& profile : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        prefs.setString(QStringLiteral("active_profile"), profile);
        EXPECT_TRUE(runNow());
        EXPECT_EQ(settings.collections().getFavoriteIds().size(), 2) << profile.toStdString();
        EXPECT_EQ(settings.collections().getPlaylists().size(), 2) << profile.toStdString();
    }
    EXPECT_EQ(posts(), 0);
}

TEST_F(LibrarySyncServiceTest, RequestsDuringARunCollapseIntoOneMoreRun)
{
    attachAndWait();
    hosted->route("GET", QStringLiteral("/api/me/library")).delayHead(200);
    hosted->peer().clearRequests();
    auto first = sync->syncNow();
    // Each request made while a run is busy gives false at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(await(sync->syncNow()));
    EXPECT_TRUE(await(std::move(first)));
    // The five extra requests give only one more run: a second GET.
    ASSERT_TRUE(spinUntil([&] { return gets() == 2 && !sync->busy(); }));
    EXPECT_EQ(gets(), 2);

    // Ten local changes in a burst give one run after the quiet time.
    limits.debounceMs = 150;
    // A short quiet time so the debounce fires within the test.
    sync->setLimits(limits);
    hosted->peer().clearRequests();
    // Ten alternating likes and unlikes of two songs.
    for (int i = 0; i < 10; ++i)
        settings.collections().setFavorite(i % 2 ? QStringLiteral("local_a") : QStringLiteral("local_b"), i % 3 == 0);
    ASSERT_TRUE(spinUntil([&] { return gets() == 1 && !sync->busy(); }));
    EXPECT_EQ(gets(), 1);

    // Switched off: changes start nothing; switching on runs at once.
    sync->setEnabled(false);
    // setEnabled also stores the preference.
    EXPECT_FALSE(settings.store().get(PrefKeys::librarySyncEnabled));
    // A run asked for while disabled is refused.
    EXPECT_FALSE(await(sync->syncNow()));
    hosted->peer().clearRequests();
    // Switching back on starts a run without being asked.
    sync->setEnabled(true);
    ASSERT_TRUE(spinUntil([&] { return gets() == 1 && !sync->busy(); }));
}
