/*
 * Exercises PerformanceService, which is built over a WindowChannel, the home preferences store
 * and the cover-art cache. load() keeps only offered stored values. The quality tier and RAM cap
 * decide the image, cover and backdrop budgets, which are pushed into QPixmapCache and the cover
 * cache. Only the RAM and CPU caps travel to the host, as setPerformanceLimits. Host failures,
 * including having no host, are absorbed, and releaseMemory empties both caches by itself.
 */
#include <QPixmap>
#include <QPixmapCache>
#include <gtest/gtest.h>

#include "fakes/FakeHost.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"

using namespace tavix;
using channel::Value;

namespace {

// The comma expression lets registerReset run during static initialisation. QPixmapCache's limit
// is process-wide and the budget test changes it, so resetImageCacheLimit is handed to the support
// code that resets shared state.
const bool registered = (test::registerReset(&test::resetImageCacheLimit), true);

class PerformanceServiceTest : public test::TempHomeTest {
protected:
    WindowChannel channel;
    // Members are built in declaration order, so channel exists before perf takes it.
    PerformanceService perf{channel, homeStore(), homePictures().covers()};
};

// Keeps, in their original order, only the recorded host calls with this method name.
std::vector<channel::MethodCall> callsOf(const test::FakeHost& host, const std::string& method)
{
    std::vector<channel::MethodCall> out;
    for (const auto& c : host.calls)
        if (c.method == method)
            out.push_back(c);
    return out;
}

} // namespace

TEST_F(PerformanceServiceTest, LoadAcceptsOnlyTheOfferedValues)
{
    struct Case {
        std::optional<PrefValue> quality, ram, cpu;
        PerfQuality wantQuality;
        int wantRam, wantCpu;
    };
    // Each row stores quality, RAM MB and CPU percent, or leaves a key absent, and each field
    // falls back on its own. Quality 5 gives balanced and RAM 300 gives 0, while CPU 50 is kept.
    // Quality 0 is low but CPU 33 drops to 0. Negatives and wrongly typed values (text, bool,
    // double) all fall back.
    const Case cases[] = {
        {{}, {}, {}, PerfQuality::balanced, 0, 0},
        {qint64(5), qint64(300), qint64(50), PerfQuality::balanced, 0, 50},
        {qint64(2), qint64(1024), qint64(25), PerfQuality::high, 1024, 25},
        {qint64(0), qint64(256), qint64(33), PerfQuality::low, 256, 0},
        {qint64(-1), qint64(-256), qint64(-50), PerfQuality::balanced, 0, 0},
        {QString(QStringLiteral("2")), true, 75.0, PerfQuality::balanced, 0, 0},
    };
    for (const auto& c : cases) {
        // Resetting first means a value loaded by the previous row cannot survive a row whose key
        // is absent.
        perf.reset();
        auto& store = homeStore();
        for (const auto& [key, value] : {std::pair{PrefKeys::perfQuality, c.quality},
                 std::pair{PrefKeys::perfRamMb, c.ram}, std::pair{PrefKeys::perfCpu, c.cpu}}) {
            if (value)
                store.set(key.name, *value);
            else
                store.remove(key);
        }
        perf.load();
        EXPECT_EQ(perf.quality(), c.wantQuality);
        EXPECT_EQ(perf.ramMb(), c.wantRam);
        EXPECT_EQ(perf.cpuPercent(), c.wantCpu);
    }
}

TEST_F(PerformanceServiceTest, BudgetsFollowTierAndMemory)
{
    constexpr qint64 MiB = PerformanceService::MiB;
    struct Case {
        PerfQuality quality;
        int ram;
        qint64 image, cover;
        int backdrop;
    };
    // RAM 0 keeps the tier's image budget (48 MiB for low and balanced, 128 MiB for high) and a 32
    // MiB cover budget. A RAM cap overrides both: 512 gives 32 and 16 MiB even on high. 300 is not
    // an offered cap and behaves like 0. Backdrop width follows the tier alone: 480, 960, 1920.
    const Case cases[] = {
        {PerfQuality::low, 0, 48 * MiB, 32 * MiB, 480},
        {PerfQuality::balanced, 0, 48 * MiB, 32 * MiB, 960},
        {PerfQuality::high, 0, 128 * MiB, 32 * MiB, 1920},
        {PerfQuality::high, 256, 16 * MiB, 8 * MiB, 1920},
        {PerfQuality::high, 512, 32 * MiB, 16 * MiB, 1920},
        {PerfQuality::low, 1024, 64 * MiB, 48 * MiB, 480},
        {PerfQuality::high, 300, 128 * MiB, 32 * MiB, 1920},
    };
    test::FakeHost host(channel);
    for (const auto& c : cases) {
        perf.setQuality(c.quality);
        // setRamMb is awaited so the budgets are applied before they are read. QPixmapCache takes
        // its limit in kilobytes, so 48 MiB shows up there as 49152.
        test::await(perf.setRamMb(c.ram));
        EXPECT_EQ(perf.imageCacheBytes(), c.image);
        EXPECT_EQ(perf.coverCacheBytes(), c.cover);
        EXPECT_EQ(perf.backdropWidth(), c.backdrop);
        // Applied to the caches themselves.
        EXPECT_EQ(QPixmapCache::cacheLimit(), c.image / 1024);
        EXPECT_EQ(homePictures().covers().maxBytes(), c.cover);
    }
}

TEST_F(PerformanceServiceTest, OnlyTheCapsReachTheHost)
{
    test::FakeHost host(channel);
    int notified = 0;
    QObject listener;
    QObject::connect(&perf, &PerformanceService::changed, &listener, [&] { ++notified; });

    // setQuality stores high as 2, the code load() reads back, but sends nothing. Each cap setter
    // sends both caps, so the first message still carries CPU 0. Each of the three setters emits
    // changed once.
    perf.setQuality(PerfQuality::high);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(homeStore().find(PrefKeys::perfQuality), 2);

    test::await(perf.setRamMb(512));
    test::await(perf.setCpuPercent(25));
    const auto sent = callsOf(host, "setPerformanceLimits");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].argument, Value::map({{"ramMb", 512}, {"cpuPercent", 0}}));
    EXPECT_EQ(sent[1].argument, Value::map({{"ramMb", 512}, {"cpuPercent", 25}}));
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(homeStore().find(PrefKeys::perfRamMb), 512);
    EXPECT_EQ(homeStore().find(PrefKeys::perfCpu), 25);

    // Loading does neither.
    perf.load();
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(notified, 3);
}

TEST_F(PerformanceServiceTest, HostFailuresAreIgnored)
{
    {
        test::FakeHost host(channel);
        host.answerNotImplemented("setPerformanceLimits");
        host.answerError("trimMemory", "busy");
        // One method answers not-implemented and the other an error; both are absorbed, and
        // trimMemory is still tried exactly once.
        EXPECT_NO_THROW(test::await(perf.setCpuPercent(50)));
        EXPECT_NO_THROW(test::await(perf.releaseMemory()));
        EXPECT_EQ(callsOf(host, "trimMemory").size(), 1u);
    }
    // No host at all.
    EXPECT_NO_THROW(test::await(perf.applyNative()));
    // With the FakeHost gone there is no host at all, and the CPU value set earlier stays 50 even
    // though the host refused it.
    EXPECT_EQ(perf.cpuPercent(), 50);
}

TEST_F(PerformanceServiceTest, ReleaseMemoryEmptiesBothCachesWithoutAHost)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    QPixmapCache::insert(QStringLiteral("k"), pixmap);
    CoverArt& covers = homePictures().covers();
    covers.put(QStringLiteral("/music/a.mp3"), QByteArray("cover"));
    ASSERT_EQ(covers.cachedEntries(), 1);

    // No FakeHost is connected, yet both the pixmap and the cover entry are cleared.
    test::await(perf.releaseMemory());

    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("k"), &found));
    EXPECT_EQ(covers.cachedEntries(), 0);
}
