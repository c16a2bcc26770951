/*
 * Tests the cover art loader. It reads a picture embedded in an audio file, or an override image
 * file, keeps the results in a cache bounded by bytes and by entry count, and queues its reads.
 * The fixture installs a read observer that records each path when its read starts, together with
 * the largest active read count seen. Tests use it to check queue order, the two-read limit, and
 * which loads were served from the cache or a shared read. Audio files with embedded pictures are
 * written by the test support helpers under a temporary home.
 */
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include "services/media/CoverArt.h"
#include "services/media/RemotePicture.h"
#include "support/Await.h"
#include "support/AudioFiles.h"
#include "support/TempHome.h"

using tavix::test::AudioFiles;
using tavix::test::await;

namespace {

class CoverArtTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The observer fires when a read begins, so started lists paths in start order and counts
        // only real reads, never cache hits.
        art.setReadObserver([this](const QString& path) {
            started.append(path);
            maxActive = std::max(maxActive, art.activeReads());
        });
    }

    // Writes raw bytes under the temporary home and creates parent folders first. A failed open is
    // reported, but the path is still returned.
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = homeFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Writes a short tone and embeds the picture only when it is non-empty, so an empty picture
    // gives an audio file with no cover.
    QString toneWithPicture(const QString& name, const QByteArray& picture)
    {
        const QString path = homeFile(name);
        EXPECT_TRUE(AudioFiles::writeTone(path, 0.3));
        if (!picture.isEmpty()) {
            EXPECT_TRUE(AudioFiles::embedPicture(path, picture));
        }
        return path;
    }

    CoverArt art;
    QStringList started;
    int maxActive = 0;
};

TEST_F(CoverArtTest, EmbeddedPictureOfEachFormat)
{
    unsigned colour = 0x102030;
    for (const QString& ext : {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("m4a"),
             QStringLiteral("ogg"), QStringLiteral("opus")}) {
        // The colour grows by one step for each format, so every file's picture bytes differ from
        // the last one.
        const QByteArray picture = AudioFiles::png(6, colour += 0x010101);
        const QString path = toneWithPicture(QStringLiteral("tone.") + ext, picture);
        // load must return exactly the embedded bytes, not a re-encoded image.
        EXPECT_EQ(await(art.load(path)), std::optional<QByteArray>(picture)) << ext.toStdString();
    }
}

// A 64 x 64 colour ramp as JPEG bytes.
QByteArray jpeg(bool progressive)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, 255 - x * 2));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Both baseline and progressive encodings are made, so truncation is tested for each scan
    // layout.
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

TEST_F(CoverArtTest, AnEmbeddedJpegThatEndsEarlyIsNoPicture)
{
    for (const bool progressive : {false, true}) {
        const QByteArray whole = jpeg(progressive);
        // load returns the stored bytes even when they are cut short. Only decoding must fail on a
        // cut picture, while trailing junk after a complete image still decodes.
        const struct {
            const char* name;
            QByteArray bytes;
            bool decodes;
        } cases[] = {
            {"whole", whole, true},
            {"with bytes after its end", whole + QByteArray(40, 'x'), true},
            {"cut inside its picture data", whole.left(whole.size() * 3 / 4), false},
            {"cut before its end marker", whole.left(whole.size() - 2), false},
        };
        for (const auto& c : cases) {
            const QString path = toneWithPicture(QStringLiteral("tone.mp3"), c.bytes);
            const std::optional<QByteArray> cover = await(art.load(path));
            ASSERT_TRUE(cover.has_value()) << c.name;
            EXPECT_EQ(!RemotePicture::decodeAtWidth(*cover, 48).isNull(), c.decodes) << c.name << progressive;
            EXPECT_EQ(!RemotePicture::decodeToFit(*cover, 48).isNull(), c.decodes) << c.name << progressive;
            // Every case reuses the same audio path, so without clearing the cache a case would
            // get the previous case's bytes.
            art.clear();
        }
    }
}

TEST_F(CoverArtTest, MissingCoverIsCachedAsNone)
{
    const QString bare = toneWithPicture(QStringLiteral("bare.mp3"), {});
    EXPECT_EQ(await(art.load(bare)), std::nullopt);
    EXPECT_EQ(await(art.load(bare)), std::nullopt);
    // The second load of the bare file is answered by the cached "none" entry, so only one read
    // starts.
    EXPECT_EQ(started.size(), 1);
    // The outer optional says the path is cached; the inner empty optional records that the file
    // has no cover.
    EXPECT_EQ(art.peek(bare), std::optional<std::optional<QByteArray>>(std::optional<QByteArray>()));

    EXPECT_EQ(await(art.load(homeFile(QStringLiteral("gone.mp3")))), std::nullopt);
    EXPECT_EQ(await(art.load(QString())), std::nullopt);
    EXPECT_EQ(await(art.load(QStringLiteral("http://127.0.0.1:9/a.mp3"))), std::nullopt);
    // The missing local file does start a read and fails, which makes two reads with the bare
    // file.
    EXPECT_EQ(started.size(), 2); // the empty path and the address start no read
}

TEST_F(CoverArtTest, CachedCoverIsGivenAgainOnEveryLoad)
{
    const QByteArray picture = AudioFiles::png(6, 0x405060);
    const QString path = toneWithPicture(QStringLiteral("again.mp3"), picture);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(await(art.load(path)), std::optional<QByteArray>(picture)) << i;
    // The cached byte count holds the picture once, so the repeated loads added no entries.
    EXPECT_EQ(art.cachedBytes(), picture.size());
}

TEST_F(CoverArtTest, TwoReadsAtATimeInRequestOrder)
{
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << writeBytes(QStringLiteral("c%1.png").arg(i), AudioFiles::png(4, 0x100000u * unsigned(i + 1)));
    QHash<QString, QString> overrides;
    for (const QString& p : paths)
        overrides.insert(p + QStringLiteral(".mp3"), p);
    art.setOverrides(overrides);

    int done = 0;
    std::vector<QCoro::Task<>> rows;
    // The checks after each push rely on the row running up to its first suspension as soon as it
    // is created.
    auto row = [&](QString audio) -> QCoro::Task<> {
        auto loading = art.load(audio);
        const auto bytes = co_await std::move(loading);
        EXPECT_TRUE(bytes.has_value());
        ++done;
    };
    for (const QString& p : paths) {
        rows.push_back(row(p + QStringLiteral(".mp3")));
        EXPECT_LE(art.activeReads(), 2);
        // Every load that has not finished is either active or waiting: none is lost or counted
        // twice.
        EXPECT_EQ(art.activeReads() + art.waitingReads(), int(rows.size()) - done);
    }
    ASSERT_TRUE(tavix::test::spinUntil([&] { return done == 10; }));
    QStringList expected;
    for (const QString& p : paths)
        expected << p + QStringLiteral(".mp3");
    // Reads must start in the order they were requested.
    EXPECT_EQ(started, expected);
    EXPECT_LE(maxActive, 2);
    EXPECT_EQ(art.activeReads(), 0);
}

TEST_F(CoverArtTest, ReadsStillRunningWhenTheOwnerGoesAnswerTheirCallers)
{
    // The loader is held in its own pointer so it can be destroyed while two reads run and two
    // wait.
    auto owner = std::make_unique<CoverArt>();
    QList<QByteArray> pictures;
    QList<std::optional<QByteArray>> answers(4);
    int done = 0;
    auto view = [&](int i, QString audio) -> QCoro::Task<> {
        auto loading = owner->load(audio);
        answers[i] = co_await std::move(loading);
        ++done;
    };
    std::vector<QCoro::Task<>> views;
    for (int i = 0; i < 4; ++i) {
        pictures << AudioFiles::png(4, 0x203040u + unsigned(i));
        views.push_back(view(i, toneWithPicture(QStringLiteral("left%1.mp3").arg(i), pictures.last())));
    }
    ASSERT_EQ(owner->activeReads(), 2);
    ASSERT_EQ(owner->waitingReads(), 2);
    // Destroying the owner must not drop running or queued reads: each caller still gets its own
    // picture.
    owner.reset();
    ASSERT_TRUE(tavix::test::spinUntil([&] { return done == 4; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(answers[i], std::optional<QByteArray>(pictures[i])) << i;
}

TEST_F(CoverArtTest, SamePathAtOnceSharesOneRead)
{
    const QByteArray picture = AudioFiles::png(5);
    const QString audio = toneWithPicture(QStringLiteral("shared.flac"), picture);
    std::optional<QByteArray> first;
    bool firstDone = false;
    auto view = [&]() -> QCoro::Task<> {
        auto loading = art.load(audio);
        first = co_await std::move(loading);
        firstDone = true;
    };
    // The first load stays pending while a second load of the same path is awaited. Both get the
    // picture, and the observer sees one read.
    auto running = view();
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(picture));
    ASSERT_TRUE(tavix::test::spinUntil([&] { return firstDone; }));
    EXPECT_EQ(first, std::optional<QByteArray>(picture));
    EXPECT_EQ(started.size(), 1);
}

TEST_F(CoverArtTest, OverridesReplaceAndFallBack)
{
    const QByteArray embedded = AudioFiles::png(5, 0x00ff00);
    const QString audio = toneWithPicture(QStringLiteral("song.mp3"), embedded);
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(embedded));

    const QByteArray chosen = AudioFiles::png(7, 0x0000ff);
    const QString image = writeBytes(QStringLiteral("chosen.png"), chosen);
    art.setOverride(audio, image);
    // Setting an override drops that audio path's cached entry, so peek finds nothing.
    EXPECT_FALSE(art.peek(audio));
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(chosen));

    // The override's file is gone: the embedded picture again.
    QFile::remove(image);
    // Replacing the whole override map empties the cache, even though the new map holds the same
    // pair.
    art.setOverrides({{audio, image}});
    EXPECT_EQ(art.cachedEntries(), 0);
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(embedded));

    // With the override removed, the loader falls back to the embedded picture.
    art.setOverride(audio, std::nullopt);
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(embedded));
}

TEST_F(CoverArtTest, ReadOvertakenByANewOverrideStoresNothing)
{
    const QByteArray embedded = AudioFiles::png(5, 0x00ff00);
    const QString audio = toneWithPicture(QStringLiteral("race.mp3"), embedded);
    const QByteArray chosen = AudioFiles::png(7, 0x0000ff);
    const QString image = writeBytes(QStringLiteral("new.png"), chosen);

    std::optional<QByteArray> early;
    bool earlyDone = false;
    auto view = [&]() -> QCoro::Task<> {
        auto loading = art.load(audio);
        early = co_await std::move(loading);
        earlyDone = true;
    };
    auto running = view(); // reading the embedded picture now
    // The override arrives while the embedded read is still running. That read's result must not
    // be stored, or it would hide the chosen image.
    art.setOverride(audio, image);
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(chosen));
    ASSERT_TRUE(tavix::test::spinUntil([&] { return earlyDone; }));
    EXPECT_EQ(early, std::optional<QByteArray>(embedded)); // its caller still gets its answer
    // The cache holds the override's bytes, not the late embedded ones.
    EXPECT_EQ(art.peek(audio), std::optional<std::optional<QByteArray>>(chosen));
    EXPECT_EQ(await(art.load(audio)), std::optional<QByteArray>(chosen));
}

TEST(CoverArtCache, ByteBudgetKeepsTheNewestEntry)
{
    CoverArt art;
    // With an 8 MiB budget, a, the empty b and c fit in 6 MiB. Adding 9 MiB evicts all older
    // entries, yet the newest is kept even though it alone exceeds the budget.
    art.setMaxBytes(8LL * 1024 * 1024);
    art.put(QStringLiteral("a"), QByteArray(3 * 1024 * 1024, 'a'));
    art.put(QStringLiteral("b"), std::nullopt);
    art.put(QStringLiteral("c"), QByteArray(3 * 1024 * 1024, 'c'));
    EXPECT_EQ(art.cachedEntries(), 3);
    art.put(QStringLiteral("big"), QByteArray(9 * 1024 * 1024, 'x'));
    EXPECT_EQ(art.cachedEntries(), 1);
    EXPECT_TRUE(art.peek(QStringLiteral("big")));
    EXPECT_EQ(art.cachedBytes(), 9LL * 1024 * 1024);
    // Replacing an entry subtracts its old length.
    art.put(QStringLiteral("big"), QByteArray(10, 'y'));
    EXPECT_EQ(art.cachedBytes(), 10);
    art.clear();
    EXPECT_EQ(art.cachedBytes(), 0);
}

TEST(CoverArtCache, EntryCountEvictsTheLeastRecentlyUsed)
{
    CoverArt art;
    for (int i = 0; i < 500; ++i)
        art.put(QString::number(i), QByteArray(1, 'x'));
    // Reading entry 0 makes it the newest; the 501st entry then evicts entry 1.
    EXPECT_TRUE(await(art.load(QStringLiteral("0"))));
    art.put(QStringLiteral("500"), QByteArray(1, 'x'));
    EXPECT_EQ(art.cachedEntries(), 500);
    EXPECT_TRUE(art.peek(QStringLiteral("0")));
    EXPECT_FALSE(art.peek(QStringLiteral("1")));
    // Each entry holds one byte, so the byte total equals the 500 entries left; loading key "0"
    // was answered from the cache.
    EXPECT_EQ(art.cachedBytes(), 500);
}

} // namespace
