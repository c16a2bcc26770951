// Two devices of one account against the fake hosted service, each with its own store, music
// folder and scan, as a user with two computers has them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

#include "fakes/FakeHostedService.h"
#include "services/accounts/AccountService.h"
#include "services/library/DownloadService.h"
#include "services/library/SyncChain.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SecureStore.h"
#include "services/sync/LibrarySyncService.h"
#include "support/Await.h"
#include "support/MemorySecretBackend.h"
#include "support/TempHome.h"

using namespace tavix::test;

namespace {

// One computer: its store file, music folder and secrets outlive a restart of its services.
class Device {
public:
    // The secret backend is created once per Device so sign-in secrets survive restart(), which
    // rebuilds the store.
    explicit Device(const QString& folder) : m_folder(folder), m_secrets(std::make_shared<MemorySecretBackend>())
    {
        QDir().mkpath(music());
        // start() must come before setMusicDirectory, since settings() reads through m_store.
        start();
        settings().setMusicDirectory(music());
    }

    QString music() const { return QDir(m_folder).filePath(QStringLiteral("Music")); }
    // Built fresh on each call over the current store, so a copy held across restart() would point
    // at a destroyed store.
    SettingsService settings() const { return SettingsService(*m_store, m_changes); }
    AccountService& accounts() { return *m_accounts; }
    LibrarySyncService& sync() { return *m_sync; }

    void signIn(const QString& userId)
    {
        // The spy is attached before login so a changed signal sent during it is not missed.
        QSignalSpy notified(m_accounts.get(), &AccountService::changed);
        const AuthStep step = await(m_accounts->login(userId, QStringLiteral("pw-") + userId));
        ASSERT_TRUE(step.user.has_value());
        ASSERT_TRUE(spinUntil([&] { return notified.count() > 0; }));
        // Sync is attached only after the account change has been seen, then the first run is
        // waited out.
        m_sync->attach(userId);
        ASSERT_TRUE(spinUntil([&] { return !m_sync->busy(); }));
    }
    // The program ends and starts again with what it stored.
    void restart()
    {
        stop();
        start();
        // The account is reloaded from the rebuilt store before attach, because attach needs the
        // stored user's id.
        await(m_accounts->load());
        m_sync->attach(m_accounts->user()->id);
        ASSERT_TRUE(spinUntil([&] { return !m_sync->busy(); }));
    }
    // The destructor also waits for queued chain work before freeing services.
    ~Device() { stop(); }

    QList<LocalSong> scan() { return await(m_downloads->scanFolder()); }
    bool syncNow() { return await(m_sync->syncNow()); }

    // The id of the local song with this title.
    QString idOf(const QString& title) const
    {
        for (const LocalSong& s : settings().records().getLocalSongs()) {
            if (s.title == title)
                return s.id;
        }
        // A missing title fails the test and returns an empty id, which later lookups will not
        // match.
        ADD_FAILURE() << "no song " << title.toStdString();
        return QString();
    }
    QString titleOf(const QString& id) const
    {
        for (const LocalSong& s : settings().records().getLocalSongs()) {
            if (s.id == id)
                return s.title;
        }
        // An unknown id shows as "?" plus the id, so list comparisons show which entry did not
        // resolve.
        return QStringLiteral("?") + id;
    }
    QStringList titlesOf(const QStringList& ids) const
    {
        QStringList titles;
        for (const QString& id : ids)
            titles.append(titleOf(id));
        return titles;
    }
    QStringList likedTitles() const
    {
        // Sorted because a like's place in the list depends on when its song arrived; one test
        // checks order separately.
        QStringList titles = titlesOf(settings().collections().getFavoriteIds());
        titles.sort();
        return titles;
    }
    QStringList playlistTitles(const QString& name) const
    {
        for (const Playlist& p : settings().collections().getPlaylists()) {
            if (p.name == name)
                return titlesOf(p.songIds);
        }
        return {QStringLiteral("no playlist")};
    }
    void like(const QString& title) { settings().collections().setFavorite(idOf(title), true); }

private:
    void start()
    {
        // All state lives under the device folder, so a second Device or a restart finds its own
        // store.
        m_store = std::make_unique<PreferencesStore>(QDir(m_folder).filePath(QStringLiteral("prefs.sqlite")));
        m_store->secrets().setBackend(m_secrets);
        m_accounts = std::make_unique<AccountService>(*m_store);
        DownloadService::Limits limits;
        limits.syncWindowUs = 0; // every scan walks
        // Downloads and sync take settings() by value at construction, so both must be rebuilt
        // after the store is.
        m_downloads = std::make_unique<DownloadService>(m_chain, settings(), limits);
        LibrarySyncService::Limits syncLimits;
        syncLimits.debounceMs = 60000; // runs only when a test asks
        m_sync = std::make_unique<LibrarySyncService>(*m_accounts, settings(), syncLimits);
        m_sync->init();
    }
    void stop()
    {
        // Work still queued on the chain is finished before the services it uses are destroyed.
        if (m_chain.hasChain())
            await(m_chain.waitUntilEnded(m_chain.lastQueued()));
        // Services are torn down in reverse order of construction, each before the store or
        // accounts it was built on.
        m_sync.reset();
        m_downloads.reset();
        m_accounts.reset();
        m_store.reset();
    }

    QString m_folder;
    std::shared_ptr<MemorySecretBackend> m_secrets;
    // mutable because settings() is const yet hands out this change tracker.
    mutable LibraryChanges m_changes;
    SyncChain m_chain;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<LibrarySyncService> m_sync;
};

QString song(int n)
{
    // Numbers are padded to two digits, so titles sort in numeric order and the test can read the
    // number back from the last two characters.
    return QStringLiteral("Song %1").arg(n, 2, 10, QLatin1Char('0'));
}

// Writes the songs' files into the folder, each a different size, as a copy would.
void copySongs(const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file's content includes its name, so lengths differ.
        file.write(QByteArray("audio of ") + name.toUtf8());
    }
}

QStringList files(const QList<int>& numbers)
{
    QStringList names;
    for (const int n : numbers)
        names.append(song(n) + QStringLiteral(".mp3"));
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class TwoDevicesTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        hosted = std::make_unique<FakeHostedService>();
        a = std::make_unique<Device>(homeFile(QStringLiteral("DeviceA")));
        b = std::make_unique<Device>(homeFile(QStringLiteral("DeviceB")));
        addUser(QStringLiteral("ann"));
    }
    void TearDown() override
    {
        // Devices go before the hosted service and the temporary home they use.
        b.reset();
        a.reset();
        hosted.reset();
        TempHomeTest::TearDown();
    }
    void addUser(const QString& id)
    {
        // The password follows the "pw-" plus id form that Device::signIn sends.
        hosted->addUser(id, id, id + QStringLiteral("@example.com"), id, QStringLiteral("pw-") + id);
    }

    std::unique_ptr<FakeHostedService> hosted;
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;
};

} // namespace

TEST_F(TwoDevicesTest, ASecondDeviceThatGetsItsSongsLaterLosesNothingAndShowsEverything)
{
    // A has twelve songs, likes three and lists three; B likes one more once it has the songs.
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const QStringList likedOnA{song(2), song(7), song(9)};
    const QStringList mix{song(3), song(8), song(10)};
    struct Case {
        const char* name;
        QList<int> atFirstSync; // B's songs when it first syncs; the rest come later
        bool restart;           // B's program starts again before the rest is scanned
        bool aEdits;            // A unlikes one, lists another and syncs before B has the rest
    };
    const Case cases[] = {
        {"no songs at the first sync", {}, false, false},
        {"some songs at the first sync", {1, 2, 3, 4, 5, 6}, false, false},
        {"the songs come after a restart", {}, true, false},
        {"A edits meanwhile", {2, 3}, false, true},
    };
    // Each case gets its own user and folders, so nothing carries over from an earlier case.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two new computers and a new account for each case.
        const QString user = QStringLiteral("user%1").arg(++round);
        addUser(user);
        // b is destroyed first, so no two devices ever share a folder name across rounds.
        b.reset();
        a.reset();
        a = std::make_unique<Device>(homeFile(QStringLiteral("A%1").arg(round)));
        b = std::make_unique<Device>(homeFile(QStringLiteral("B%1").arg(round)));
        copySongs(a->music(), files(all));
        ASSERT_EQ(a->scan().size(), all.size());
        a->signIn(user);
        for (const QString& title : likedOnA)
            a->like(title);
        const Playlist zed = a->settings().collections().createPlaylist(QStringLiteral("Zed Mix"));
        for (const QString& title : mix)
            a->settings().collections().addToPlaylist(zed.id, a->idOf(title));
        ASSERT_TRUE(a->syncNow());

        copySongs(b->music(), files(c.atFirstSync));
        // In the first and third cases B scans an empty folder, so at its first sync B has none of
        // the songs A liked or listed.
        b->scan();
        b->signIn(user);
        // lastError() is checked before it is dereferenced in the message.
        ASSERT_FALSE(b->sync().lastError()) << b->sync().lastError()->toStdString();
        QStringList expectedLikes = likedOnA;
        QStringList expectedMix = mix;
        if (c.aEdits) {
            // A's edit is synced while B lacks song 9 and song 12, so B must take both changes
            // without having shown them.
            a->settings().collections().setFavorite(a->idOf(song(9)), false);
            a->settings().collections().addToPlaylist(zed.id, a->idOf(song(12)));
            ASSERT_TRUE(a->syncNow());
            expectedLikes.removeAll(song(9));
            expectedMix.append(song(12));
        }
        if (c.restart)
            b->restart();

        QList<int> rest;
        for (const int n : all) {
            if (!c.atFirstSync.contains(n))
                rest.append(n);
        }
        copySongs(b->music(), files(rest));
        ASSERT_EQ(b->scan().size(), rest.size());
        b->like(song(5));
        expectedLikes.append(song(5));
        ASSERT_TRUE(b->syncNow());
        EXPECT_EQ(b->likedTitles(), sorted(expectedLikes));
        EXPECT_EQ(b->playlistTitles(QStringLiteral("Zed Mix")), expectedMix);
        // The likes whose songs came here since the first sync go in front of the liked list.
        qsizetype arrived = 0;
        for (const QString& title : expectedLikes)
            arrived += title != song(5) && !c.atFirstSync.contains(title.right(2).toInt());
        EXPECT_EQ(b->settings().collections().getFavoriteIds().indexOf(b->idOf(song(5))), arrived);

        ASSERT_TRUE(a->syncNow());
        EXPECT_EQ(a->likedTitles(), sorted(expectedLikes));
        EXPECT_EQ(a->playlistTitles(QStringLiteral("Zed Mix")), expectedMix);

        // Settled: further runs on both change nothing and push nothing.
        const qint64 rev = hosted->libraryRev(user);
        ASSERT_TRUE(b->syncNow());
        ASSERT_TRUE(a->syncNow());
        EXPECT_EQ(hosted->libraryRev(user), rev);
        EXPECT_EQ(b->likedTitles(), sorted(expectedLikes));
        EXPECT_EQ(b->playlistTitles(QStringLiteral("Zed Mix")), expectedMix);
    }
}

TEST_F(TwoDevicesTest, WhatTheSecondDeviceRemovesAfterItHasShownItIsRemovedEverywhere)
{
    copySongs(a->music(), files({1, 2, 3}));
    a->scan();
    a->signIn(QStringLiteral("ann"));
    a->like(song(1));
    a->like(song(2));
    const Playlist trip = a->settings().collections().createPlaylist(QStringLiteral("Trip"));
    for (const int n : {1, 2, 3})
        a->settings().collections().addToPlaylist(trip.id, a->idOf(song(n)));
    ASSERT_TRUE(a->syncNow());

    // B signs in before it has any songs, then scans and syncs, so the likes reach it only through
    // that later sync.
    b->signIn(QStringLiteral("ann"));
    copySongs(b->music(), files({1, 2, 3}));
    b->scan();
    ASSERT_TRUE(b->syncNow());
    ASSERT_EQ(b->likedTitles(), (QStringList{song(1), song(2)}));
    // Shown here, then taken away by the user here: that is a removal.
    b->settings().collections().setFavorite(b->idOf(song(1)), false);
    // B holds a single playlist here, so first() is Trip.
    const QString tripHere = b->settings().collections().getPlaylists().first().id;
    b->settings().collections().removeFromPlaylist(tripHere, b->idOf(song(2)));
    // B syncs its removals before A pulls, so A sees them as newer than its own entries.
    ASSERT_TRUE(b->syncNow());
    ASSERT_TRUE(a->syncNow());
    EXPECT_EQ(a->likedTitles(), QStringList{song(2)});
    EXPECT_EQ(a->playlistTitles(QStringLiteral("Trip")), (QStringList{song(1), song(3)}));
}

TEST_F(TwoDevicesTest, DownloadedSongsCopiedToTheOtherDeviceKeepTheirLikesAndPlaylists)
{
    // On A the downloader records its files, naming the artist from the file name when it can;
    // on B the same files are found by a scan.
    const QStringList names{QStringLiteral("List Band - List One.m4a"), QStringLiteral("Lone Song.m4a")};
    copySongs(a->music(), names);
    // A separate chain and downloader record the files on A outside A's own services.
    SyncChain chain;
    DownloadService downloader(chain, a->settings());
    QStringList idsOnA;
    for (const QString& name : names)
        idsOnA.append(downloader.addFileToLibrary(QDir(a->music()).filePath(name)).id);
    // The downloader names the artist from "List Band - List One"; B's scan below does not.
    ASSERT_EQ(a->settings().records().getLocalSongs().first().artist, QStringLiteral("List Band"));
    a->signIn(QStringLiteral("ann"));
    const Playlist list = a->settings().collections().createPlaylist(QStringLiteral("Downloads"));
    for (const QString& id : idsOnA) {
        a->settings().collections().setFavorite(id, true);
        a->settings().collections().addToPlaylist(list.id, id);
    }
    ASSERT_TRUE(a->syncNow());

    copySongs(b->music(), names);
    ASSERT_EQ(b->scan().size(), 2);
    b->signIn(QStringLiteral("ann"));
    EXPECT_EQ(b->likedTitles(), (QStringList{QStringLiteral("List Band - List One"), QStringLiteral("Lone Song")}));
    EXPECT_EQ(b->playlistTitles(QStringLiteral("Downloads")),
        (QStringList{QStringLiteral("List Band - List One"), QStringLiteral("Lone Song")}));
    // The library shows each file as its scan found it.
    const LocalSong scanned = b->settings().records().getLocalSongs().first();
    // B's library keeps the scanned artist while sync still matches it to A's entries by key.
    EXPECT_EQ(scanned.artist, QStringLiteral("Cihaz"));

    // A like made on B reaches A's downloaded song.
    b->settings().collections().setFavorite(b->idOf(QStringLiteral("Lone Song")), false);
    ASSERT_TRUE(b->syncNow());
    ASSERT_TRUE(a->syncNow());
    // The unlike made on B reaches A, so only A's first downloaded song stays liked.
    EXPECT_EQ(a->settings().collections().getFavoriteIds(), QStringList{idsOnA.first()});
}
