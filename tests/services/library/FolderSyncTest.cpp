#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "services/common/FileNames.h"
#include "services/engine/AudioEngine.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/FileSongs.h"
#include "support/MusicFolderFixture.h"
#include "services/library/LibraryScanner.h"
#include "services/library/SyncChain.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"

using namespace tavix::test;

namespace {

// The kinds of change to a scanned folder, each on a tree of four songs, with what the next scan
// adds and what is stored afterwards.
struct FolderChange {
    const char* name;
    std::function<void(const QString& root)> change;
    QStringList added;               // titles the next scan adds
    std::vector<const char*> stored; // paths stored afterwards under the case's folder, sorted
};

class FolderSyncTest : public MusicFolderTest {
protected:
    // The case's songs, its own size for each, so that no case's file is a copy of another's.
    static void makeTree(const QString& root, int k)
    {
        for (const char* name : {"A/one.mp3", "A/x/two.mp3", "A/x/y/z/three.ogg", "B/four.mp3"})
            put(root + QLatin1Char('/') + QString::fromLatin1(name), QByteArray(name) + QByteArray(k + 1, '.'));
    }
    QStringList storedUnder(const QString& root)
    {
        QStringList stored;
        for (const QString& path : storedPaths()) {
            const QString relative = QDir(root).relativeFilePath(path);
            if (!relative.startsWith(QLatin1String("..")))
                stored.append(relative);
        }
        stored.sort();
        return stored;
    }
    static QStringList expectedOf(const FolderChange& c)
    {
        QStringList expected;
        for (const char* path : c.stored)
            expected.append(QString::fromLatin1(path));
        return expected;
    }
    static QList<FolderChange> folderChanges()
    {
        const auto rename = [](const QString& from, const QString& to) { ASSERT_TRUE(QDir().rename(from, to)); };
        return {
            {"files added, one deep below unchanged folders",
                [](const QString& r) {
                    put(r + QStringLiteral("/A/x/new.mp3"));
                    put(r + QStringLiteral("/A/x/y/z/deep.flac"));
                },
                {QStringLiteral("deep"), QStringLiteral("new")},
                {"A/one.mp3", "A/x/new.mp3", "A/x/two.mp3", "A/x/y/z/deep.flac", "A/x/y/z/three.ogg", "B/four.mp3"}},
            {"a file removed deep down",
                [](const QString& r) { ASSERT_TRUE(QFile::remove(r + QStringLiteral("/A/x/y/z/three.ogg"))); }, {},
                {"A/one.mp3", "A/x/two.mp3", "B/four.mp3"}},
            {"a file renamed in its folder",
                [rename](const QString& r) {
                    rename(r + QStringLiteral("/A/x/two.mp3"), r + QStringLiteral("/A/x/deux.mp3"));
                },
                {QStringLiteral("deux")}, {"A/one.mp3", "A/x/deux.mp3", "A/x/y/z/three.ogg", "B/four.mp3"}},
            {"a file renamed to a name that is not audio",
                [rename](
                    const QString& r) { rename(r + QStringLiteral("/B/four.mp3"), r + QStringLiteral("/B/four.txt")); },
                {}, {"A/one.mp3", "A/x/two.mp3", "A/x/y/z/three.ogg"}},
            {"a sub-folder moved into another",
                [rename](const QString& r) { rename(r + QStringLiteral("/A/x"), r + QStringLiteral("/B/x")); },
                {QStringLiteral("three"), QStringLiteral("two")},
                {"A/one.mp3", "B/four.mp3", "B/x/two.mp3", "B/x/y/z/three.ogg"}},
            {"a sub-folder replaced by another of the same name",
                [rename](const QString& r) {
                    rename(r + QStringLiteral("/A/x"), r + QStringLiteral("/old-x"));
                    put(r + QStringLiteral("/C/x/other.mp3"));
                    rename(r + QStringLiteral("/C/x"), r + QStringLiteral("/A/x"));
                },
                {QStringLiteral("other"), QStringLiteral("three"), QStringLiteral("two")},
                {"A/one.mp3", "A/x/other.mp3", "B/four.mp3", "old-x/two.mp3", "old-x/y/z/three.ogg"}},
        };
    }
    const QList<FolderChange> cases = folderChanges();
    QList<LocalSong> scan()
    {
        DownloadService service(chain, homeSettings());
        return await(service.scanFolder());
    }
    // Pretends the last sync ended long ago, so the next request walks.
    void leaveWindow() { clock += 10'000'000; }
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        chain.setClock([this] { return clock; });
    }
    qint64 clock = 1'000'000'000;
};

QStringList titles(const QList<LocalSong>& songs)
{
    QStringList list;
    for (const LocalSong& s : songs)
        list.append(s.title);
    return list;
}

} // namespace

TEST_F(FolderSyncTest, AudioFilesBecomeSongsWithTitlesAndIdsInWalkOrder)
{
    for (const char* name : {"Song.MP3", ".mp3", "song.", "a.b.flac", "cover.jpg", "libCachedImageData_1.mp3",
             "deep/er/x.opus", ".hidden/y.m4a"})
        put(inMusic(QString::fromUtf8(name)));
    const QList<LocalSong> added = scan();
    QStringList got = titles(added);
    got.sort();
    EXPECT_EQ(
        got, QStringList({QStringLiteral("Song"), QStringLiteral("a.b"), QStringLiteral("x"), QStringLiteral("y")}));
    const QRegularExpression idForm(QStringLiteral("^local_(\\d+)_(\\d+)_([0-9a-z]+)$"));
    QSet<QString> ids;
    for (int i = 0; i < added.size(); ++i) {
        const QRegularExpressionMatch m = idForm.match(added[i].id);
        ASSERT_TRUE(m.hasMatch()) << added[i].id.toStdString();
        EXPECT_EQ(m.captured(2).toInt(), i);
        EXPECT_EQ(added[i].artist, QStringLiteral("Cihaz"));
        EXPECT_EQ(added[i].album, QStringLiteral(""));
        EXPECT_TRUE(QFileInfo::exists(added[i].path));
        ids.insert(added[i].id);
    }
    EXPECT_EQ(ids.size(), added.size());
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 4);
    EXPECT_TRUE(QFileInfo::exists(inMusic(QStringLiteral("libCachedImageData_1.mp3")))); // skipped, not deleted

    leaveWindow();
    EXPECT_TRUE(scan().isEmpty()); // known paths are not added again
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 4);
}

TEST_F(FolderSyncTest, AFileWhoseNameIsNotUtf8IsKeptWithAReadableTitleAndPlays)
{
    // A real sound file under a name with two bytes that UTF-8 cannot read.
    const QString made = homeFile(QStringLiteral("tone.wav"));
    ASSERT_TRUE(AudioFiles::writeWav(made, 44100, [](int k) { return qint16(8000 * std::sin(k / 10.0)); }));
    QDir().mkpath(music);
    const QByteArray raw = QFile::encodeName(music) + "/bad_utf8_\xff\xfe_name.wav";
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), raw.constData()), 0);

    const QList<LocalSong> added = scan();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].title, QStringLiteral("bad_utf8_\uFFFD\uFFFD_name"));
    EXPECT_EQ(FileNames::encode(added[0].path), raw);
    EXPECT_GT(FileNames::fileSize(added[0].path), 2 * 44100);

    // The clean-up of the next scan finds the file and keeps the song.
    leaveWindow();
    EXPECT_TRUE(scan().isEmpty());
    ASSERT_EQ(settings.records().getRawLocalSongs().size(), 1);
    EXPECT_EQ(settings.records().getRawLocalSongs()[0].path, added[0].path);

    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    SongAudioHandler handler(AudioEngine().createPlayer());
    await(handler.load({fileSong(added[0].id, settings.records().getRawLocalSongs()[0].path)}, 0));
    ASSERT_TRUE(spinUntil([&] { return handler.player()->playing() && handler.player()->position().count() > 0; }))
        << handler.errorText().value_or(QString()).toStdString();
    EXPECT_FALSE(handler.errorText().has_value());
    await(handler.dispose());

    // Deleting the song deletes that very file.
    DownloadService service(chain, homeSettings());
    EXPECT_TRUE(service.deleteLocalSong(added[0].id));
    EXPECT_FALSE(FileNames::exists(added[0].path));
    EXPECT_NE(::access(raw.constData(), F_OK), 0);
}

TEST_F(FolderSyncTest, ACopyOfAStoredSongIsRecognisedByNameAndSize)
{
    const QString elsewhere = put(homeFile(QStringLiteral("Other/X.mp3")), "12345");
    settings.records().addLocalSong(
        {QStringLiteral("local_old"), QStringLiteral("X"), QStringLiteral("A"), QStringLiteral(""), elsewhere});
    put(inMusic(QStringLiteral("sub/x.mp3")), "54321"); // same name, same size: a copy
    put(inMusic(QStringLiteral("a/twin.mp3")), "abc");  // two new twins are both added
    put(inMusic(QStringLiteral("b/twin.mp3")), "abc");
    QStringList got = titles(scan());
    got.sort();
    EXPECT_EQ(got, QStringList({QStringLiteral("twin"), QStringLiteral("twin")}));

    put(inMusic(QStringLiteral("sub/x.mp3")), "543210"); // now a different size
    leaveWindow();
    EXPECT_EQ(titles(scan()), QStringList({QStringLiteral("x")}));
}

TEST_F(FolderSyncTest, AFileStoredUnderAnotherFormOfItsPathIsNotAddedAgain)
{
    // Stored in other letter case, with backslashes or a trailing separator; "Ärger" also
    // outside ASCII. Only the file with no record is new.
    for (const char* name : {"Ärger.mp3", "Beat.mp3", "sub/Deep.flac", "Tail.mp3", "new.mp3"})
        put(inMusic(QString::fromUtf8(name)));
    QString backslashed = inMusic(QStringLiteral("sub/Deep.flac"));
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    settings.records().saveLocalSongs({{QStringLiteral("u"), QStringLiteral("Ärger"), QStringLiteral(""),
                                           QStringLiteral(""), inMusic(QString::fromUtf8("ÄRGER.MP3"))},
        {QStringLiteral("b"), QStringLiteral("Beat"), QStringLiteral(""), QStringLiteral(""),
            inMusic(QStringLiteral("beat.mp3"))},
        {QStringLiteral("d"), QStringLiteral("Deep"), QStringLiteral(""), QStringLiteral(""), backslashed},
        {QStringLiteral("t"), QStringLiteral("Tail"), QStringLiteral(""), QStringLiteral(""),
            inMusic(QStringLiteral("Tail.mp3")) + QStringLiteral("/")}});
    EXPECT_EQ(titles(scan()), QStringList({QStringLiteral("new")}));
}

TEST_F(FolderSyncTest, RecordsThatAreNotAudioAreDroppedAndOnlyKnownJunkIsDeleted)
{
    const QString cover = put(inMusic(QStringLiteral("cover.jpg")));
    const QString junk = put(inMusic(QStringLiteral("profileInstalled")));
    const QString artwork = put(inMusic(QStringLiteral("tavix_artwork_cache_3.png")));
    const QString song = put(inMusic(QStringLiteral("keep.mp3")));
    settings.records().saveLocalSongs(
        {{QStringLiteral("c"), QStringLiteral("cover"), QStringLiteral(""), QStringLiteral(""), cover},
            {QStringLiteral("j"), QStringLiteral("j"), QStringLiteral(""), QStringLiteral(""), junk},
            {QStringLiteral("w"), QStringLiteral("w"), QStringLiteral(""), QStringLiteral(""), artwork},
            {QStringLiteral("k"), QStringLiteral("keep"), QStringLiteral(""), QStringLiteral(""), song},
            {QStringLiteral("gone"), QStringLiteral("gone"), QStringLiteral(""), QStringLiteral(""),
                inMusic(QStringLiteral("gone.mp3"))}});
    settings.collections().setFavorite(QStringLiteral("gone"), true);
    EXPECT_TRUE(scan().isEmpty());
    QStringList ids;
    for (const LocalSong& s : settings.records().getRawLocalSongs())
        ids.append(s.id);
    EXPECT_EQ(ids, QStringList({QStringLiteral("k")}));
    EXPECT_TRUE(QFileInfo::exists(cover));
    EXPECT_FALSE(QFileInfo::exists(junk));
    EXPECT_FALSE(QFileInfo::exists(artwork));
    EXPECT_TRUE(settings.collections().getFavoriteIds().isEmpty());
}

TEST_F(FolderSyncTest, AMissingMusicFolderLeavesTheLibraryAlone)
{
    // A folder that cannot exist: its parent is a file (an unplugged drive behaves the same).
    put(homeFile(QStringLiteral("plain-file")));
    settings.setMusicDirectory(homeFile(QStringLiteral("plain-file/Music")));
    settings.records().saveLocalSongs({{QStringLiteral("s1"), QStringLiteral("One"), QStringLiteral(""),
                                           QStringLiteral(""), homeFile(QStringLiteral("Drive/one.mp3"))},
        {QStringLiteral("s2"), QStringLiteral("cover"), QStringLiteral(""), QStringLiteral(""),
            homeFile(QStringLiteral("Drive/c.jpg"))}});
    settings.collections().setFavorite(QStringLiteral("s1"), true);
    const Playlist list = settings.collections().createPlaylist(QStringLiteral("Trip"));
    settings.collections().addToPlaylist(list.id, QStringLiteral("s1"));
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 2);
    EXPECT_EQ(settings.collections().getFavoriteIds(), QStringList({QStringLiteral("s1")}));
    EXPECT_EQ(settings.collections().getPlaylists().first().songIds, QStringList({QStringLiteral("s1")}));
}

// Each change after a scan: the next scan finds exactly what a first scan of the changed folder
// would find, and drops what went. Once right after the first scan (within the file system's
// clock tick), once with every folder settled long before the first scan, so that the next
// walk has unchanged folders it need not list again.
TEST_F(FolderSyncTest, AChangedFolderIsFoundAgainAtTheNextScan)
{
    for (int k = 0; k < cases.size(); ++k) {
        const FolderChange& c = cases[k];
        SCOPED_TRACE(std::string("right after the scan: ") + c.name);
        QDir(music).removeRecursively();
        settings.records().saveLocalSongs({});
        makeTree(music, k);
        leaveWindow();
        ASSERT_EQ(scan().size(), 4);
        c.change(music);
        leaveWindow();
        QStringList added = titles(scan());
        added.sort();
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(storedUnder(music), expectedOf(c));
    }

    QDir(music).removeRecursively();
    settings.records().saveLocalSongs({});
    for (int k = 0; k < cases.size(); ++k)
        makeTree(inMusic(QString::number(k)), k);
    // Past the file system's clock tick and the walk's margin for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    leaveWindow();
    ASSERT_EQ(scan().size(), 4 * cases.size());
    for (int k = 0; k < cases.size(); ++k)
        cases[k].change(inMusic(QString::number(k)));
    leaveWindow();
    const QList<LocalSong> added = scan();
    for (int k = 0; k < cases.size(); ++k) {
        const FolderChange& c = cases[k];
        SCOPED_TRACE(std::string("settled: ") + c.name);
        const QString root = inMusic(QString::number(k));
        QStringList addedHere;
        for (const LocalSong& song : added) {
            if (song.path.startsWith(root + QLatin1Char('/')))
                addedHere.append(song.title);
        }
        addedHere.sort();
        EXPECT_EQ(addedHere, c.added);
        EXPECT_EQ(storedUnder(root), expectedOf(c));
    }
    leaveWindow();
    EXPECT_TRUE(scan().isEmpty());
}

// Requests while a sync runs (every page asks at the start) share one sync after it; a change
// made after the running sync listed the folder is still found, exactly as a scan of its own
// would find it.
TEST_F(FolderSyncTest, RequestsWhileASyncRunsShareTheNextOneWhichFindsEveryLaterChange)
{
    DownloadService service(chain, homeSettings());
    DownloadService::Limits limits;
    limits.firstScanBatch = 1; // the running sync stores a batch once it has listed the folder
    service.setLimits(limits);
    for (int k = 0; k < cases.size(); ++k) {
        const FolderChange& c = cases[k];
        SCOPED_TRACE(c.name);
        QDir(music).removeRecursively();
        settings.records().saveLocalSongs({});
        makeTree(music, k);
        leaveWindow();
        ASSERT_EQ(await(service.scanFolder()).size(), 4);
        // Two new songs, so that the running sync stores its first batch with more to come.
        put(inMusic("N/n1.mp3"), "n1");
        put(inMusic("N/n2.mp3"), "n2");
        const quint64 before = chain.lastQueued();
        std::optional<QCoro::Task<FolderSync>> second;
        std::optional<QCoro::Task<FolderSync>> third;
        const QMetaObject::Connection batch = QObject::connect(&service, &DownloadService::songsStored, [&] {
            if (second)
                return;
            c.change(music);
            leaveWindow();
            second.emplace(service.syncFolder());
            third.emplace(service.syncFolder());
        });
        leaveWindow();
        const FolderSync first = await(service.syncFolder());
        QObject::disconnect(batch);
        EXPECT_EQ(first.added.size(), 2);
        ASSERT_TRUE(second && third);
        ASSERT_TRUE(spinUntil([&] { return second->isReady() && third->isReady(); }));
        EXPECT_EQ(chain.lastQueued(), before + 2); // the third request joined the second
        QStringList added = titles(await(std::move(*second)).added);
        added.sort();
        EXPECT_EQ(added, c.added);
        QStringList joined = titles(await(std::move(*third)).added);
        joined.sort();
        EXPECT_EQ(joined, c.added);
        QStringList expected = expectedOf(c) + QStringList{QStringLiteral("N/n1.mp3"), QStringLiteral("N/n2.mp3")};
        expected.sort();
        EXPECT_EQ(storedUnder(music), expected);
    }
}

TEST_F(FolderSyncTest, ALargeFirstScanStoresEverySong)
{
    const int count = 4007;
    for (int i = 0; i < count; ++i)
        put(inMusic(QStringLiteral("d%1/t%2.mp3").arg(i % 13).arg(i)), QByteArray::number(i));
    EXPECT_EQ(scan().size(), count);
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), count);
}

TEST_F(FolderSyncTest, SyncsRunOneAfterAnotherAndTheWindowTurnsRequestsIntoWaits)
{
    put(inMusic("a.mp3"));
    DownloadService service(chain, homeSettings());
    QList<int> order;
    QList<FolderSync> results(4);
    auto run = [&](int n) -> QCoro::Task<> {
        auto syncing = service.syncFolder();
        results[n] = co_await std::move(syncing);
        order.append(n);
    };
    // Three requests before any sync has ended: the first walks, the other two share the walk
    // after it, and each hears of its end in the order it asked.
    auto t0 = run(0);
    auto t1 = run(1);
    auto t2 = run(2);
    ASSERT_TRUE(spinUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, QList<int>({0, 1, 2}));
    EXPECT_EQ(chain.lastQueued(), 2u);
    EXPECT_EQ(results[0].added.size(), 1);
    EXPECT_TRUE(results[1].added.isEmpty());
    EXPECT_TRUE(results[2].added.isEmpty());

    // 2 s after the end: no walk, an empty result.
    put(inMusic(QStringLiteral("b.mp3")));
    clock += 2'000'000;
    EXPECT_TRUE(await(service.syncFolder()).added.isEmpty());
    EXPECT_EQ(chain.lastQueued(), 2u);
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 1);

    // 4 s after: a new walk.
    clock += 2'000'000;
    EXPECT_EQ(titles(await(service.syncFolder()).added), QStringList({QStringLiteral("b")}));

    // A request inside the window while a walk is queued waits for that walk.
    put(inMusic(QStringLiteral("c.mp3")));
    clock += 10'000'000;
    order.clear();
    auto walk = run(0); // outside the window: a walk of its own
    clock -= 9'000'000; // the next request lands 1 s after the previous end
    auto t3 = run(3);
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, QList<int>({0, 3}));
    EXPECT_EQ(titles(results[0].added), QStringList({QStringLiteral("c")}));
    EXPECT_TRUE(results[3].added.isEmpty());
}

TEST_F(FolderSyncTest, AWalkThatOutlivesItsChainLeavesTheNextChainAlone)
{
    // The next owner's chain takes the same place in memory, as a new composition root may.
    struct ChainPlace {
        alignas(SyncChain) std::byte bytes[sizeof(SyncChain)];
        SyncChain* chain = nullptr;
        SyncChain& make() { return *(chain = new (bytes) SyncChain); }
        void end() { std::exchange(chain, nullptr)->~SyncChain(); }
        ~ChainPlace()
        {
            if (chain)
                end();
        }
    } place;
    put(inMusic("a.mp3"));
    auto service = std::make_unique<DownloadService>(place.make(), homeSettings());
    QCoro::Task<FolderSync> walk = service->syncFolder(); // walking on a worker thread now
    service.reset();
    place.end();
    SyncChain& next = place.make();
    int ended = 0;
    QObject::connect(&next, &SyncChain::ended, [&] { ++ended; });
    ASSERT_TRUE(spinUntil([&] { return walk.isReady(); }));
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(next.lastEndUs().has_value());
    EXPECT_EQ(settings.records().getRawLocalSongs().size(), 1); // what the walk found is still stored
}

namespace {

// What the store on disk holds for the active profile, read as a new start would read it.
QList<LocalSong> storedOnDisk()
{
    PreferencesStore fresh(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    return SettingsService(fresh, changes).records().getRawLocalSongs();
}

QStringList pathsOf(const QList<LocalSong>& songs)
{
    QStringList paths;
    for (const LocalSong& s : songs)
        paths.append(s.path);
    return paths;
}

} // namespace

class ScanBatchTest : public FolderSyncTest {
protected:
    // 70 files: batches of 10 and 40 are stored and shown, the last 20 end the scan.
    void SetUp() override
    {
        FolderSyncTest::SetUp();
        for (int i = 0; i < 70; ++i)
            put(inMusic(QStringLiteral("d%1/t%2.mp3").arg(i % 3).arg(i)), QByteArray::number(i));
        DownloadService::Limits limits;
        limits.firstScanBatch = 10;
        service.setLimits(limits);
    }
    // Runs one scan; `atBatch` runs after each batch but the last is stored.
    QList<LocalSong> scanInBatches(const std::function<void(int batch)>& atBatch)
    {
        int batch = 0;
        const QMetaObject::Connection seen =
            QObject::connect(&service, &DownloadService::songsStored, [&] { atBatch(batch++); });
        QList<LocalSong> added = await(service.scanFolder());
        QObject::disconnect(seen);
        return added;
    }
    DownloadService service{chain, homeSettings()};
};

TEST_F(ScanBatchTest, AFirstScanStoresGrowingBatchesThatAStopLeavesStoredAndEndsWithEverySong)
{
    QList<int> storedAtBatch;
    QList<int> onDiskAtBatch;
    const QList<LocalSong> added = scanInBatches([&](int) {
        storedAtBatch.append(int(settings.records().getRawLocalSongs().size()));
        // The program ending here keeps what is on disk.
        onDiskAtBatch.append(int(storedOnDisk().size()));
    });
    EXPECT_EQ(storedAtBatch, QList<int>({10, 50}));
    EXPECT_EQ(onDiskAtBatch, QList<int>({10, 50}));
    ASSERT_EQ(added.size(), 70);
    const QList<LocalSong> stored = settings.records().getRawLocalSongs();
    EXPECT_EQ(pathsOf(stored), pathsOf(added));
    QSet<QString> ids;
    for (const LocalSong& s : stored)
        ids.insert(s.id);
    EXPECT_EQ(ids.size(), 70);
    EXPECT_EQ(pathsOf(storedOnDisk()), pathsOf(added));

    // The same records as a scan that stores once at its end (in a profile of its own).
    homeStore().set(PrefKeys::activeProfile, QStringLiteral("second"));
    DownloadService::Limits oneWrite;
    oneWrite.firstScanBatch = 1000;
    service.setLimits(oneWrite);
    leaveWindow();
    const QList<LocalSong> once = scanInBatches([](int) { ADD_FAILURE() << "one write, nothing shown before"; });
    ASSERT_EQ(once.size(), added.size());
    for (qsizetype i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].path, added[i].path);
        EXPECT_EQ(once[i].title, added[i].title);
        EXPECT_EQ(once[i].artist, added[i].artist);
        EXPECT_EQ(once[i].album, added[i].album);
    }
}

TEST_F(ScanBatchTest, WhatAnotherWriterStoresBetweenBatchesIsKept)
{
    const QString elsewhere = put(homeFile("elsewhere/imported.mp3"));
    QString removed;
    const QList<LocalSong> added = scanInBatches([&](int batch) {
        if (batch != 0)
            return;
        // An import and a deletion while the scan shows its first batch.
        settings.records().addLocalSong({"imported", "Imported", "A", "B", elsewhere});
        removed = settings.records().getRawLocalSongs().first().id;
        settings.records().removeLocalSong(removed);
    });
    const QList<LocalSong> stored = settings.records().getRawLocalSongs();
    EXPECT_EQ(stored.size(), 70);
    QStringList ids;
    for (const LocalSong& s : stored)
        ids.append(s.id);
    EXPECT_TRUE(ids.contains("imported"));
    EXPECT_FALSE(ids.contains(removed));
    EXPECT_EQ(added.size(), 70);
    EXPECT_EQ(pathsOf(storedOnDisk()), pathsOf(stored));
}

TEST_F(ScanBatchTest, AProfileSwitchBetweenBatchesStopsTheScanAndLeavesTheNewProfileAlone)
{
    const QString first = SettingsService::activeProfile(homeStore());
    const QList<LocalSong> added = scanInBatches([&](int batch) {
        if (batch == 0)
            homeStore().set(PrefKeys::activeProfile, QStringLiteral("second"));
    });
    EXPECT_EQ(added.size(), 10);
    EXPECT_TRUE(settings.records().getRawLocalSongs().isEmpty());
    homeStore().set(PrefKeys::activeProfile, first);
    EXPECT_EQ(pathsOf(settings.records().getRawLocalSongs()), pathsOf(added));
}
