/*
 * Holds the quality tier, memory budget and processor cap. It turns them into byte limits for Qt's
 * pixmap cache and the cover cache, and forwards the caps to the host. load() reads the stored
 * values and applies the cache limits. Each setter applies its value and emits before storing; the
 * memory and processor setters then await applyNative(). A memory budget of 0 selects the quality
 * tier's default cache sizes.
 */
#include "services/desktop/PerformanceService.h"

#include <QPixmapCache>

#include "services/common/IgnoredError.h"
#include "services/desktop/WindowChannel.h"
#include "services/media/CoverArt.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

PerformanceService::PerformanceService(
    WindowChannel& channel, PreferencesStore& store, CoverArt& covers, QObject* parent)
    : QObject(parent), m_channel(channel), m_store(store), m_covers(covers)
{}

const QList<int>& PerformanceService::ramChoices()
{
    // 0 takes the default sizes in the switches below.
    static const QList<int> choices{0, 256, 512, 1024};
    return choices;
}

const QList<int>& PerformanceService::cpuChoices()
{
    static const QList<int> choices{0, 75, 50, 25};
    return choices;
}

qint64 PerformanceService::imageCacheBytesFor(PerfQuality quality, int ramMb)
{
    switch (ramMb) {
    case 256: return 16 * MiB;
    case 512: return 32 * MiB;
    case 1024: return 64 * MiB;
    // Any budget other than the three offered, 0 included, takes the quality default: 128 MiB for
    // high, otherwise 48 MiB.
    default: return quality == PerfQuality::high ? 128 * MiB : 48 * MiB;
    }
}

qint64 PerformanceService::coverCacheBytesFor(int ramMb)
{
    switch (ramMb) {
    case 256: return 8 * MiB;
    case 512: return 16 * MiB;
    case 1024: return 48 * MiB;
    default: return 32 * MiB;
    }
}

int PerformanceService::backdropWidthFor(PerfQuality quality)
{
    switch (quality) {
    case PerfQuality::low: return 480;
    case PerfQuality::high: return 1920;
    // balanced leaves the switch for 960, as does any value outside the three cases.
    case PerfQuality::balanced: break;
    }
    return 960;
}

void PerformanceService::load()
{
    const PreferencesStore& store = m_store;
    // Only 0 to 2 are accepted; anything else keeps the current quality.
    if (const auto q = store.find(PrefKeys::perfQuality); q && *q >= 0 && *q < 3)
        m_quality = static_cast<PerfQuality>(*q);
    const auto pick = [&](const SettingKey<qint64>& key, const QList<int>& choices) {
        const qint64 stored = store.get(key);
        // A stored value that is not offered, such as 300, falls back to 0.
        return choices.contains(stored) ? static_cast<int>(stored) : 0;
    };
    m_ramMb = pick(PrefKeys::perfRamMb, ramChoices());
    m_cpuPercent = pick(PrefKeys::perfCpu, cpuChoices());
    applyCaches();
}

void PerformanceService::setQuality(PerfQuality quality)
{
    m_quality = quality;
    applyCaches();
    Q_EMIT changed();
    m_store.set(PrefKeys::perfQuality, static_cast<int>(quality));
}

QCoro::Task<> PerformanceService::setRamMb(int mb)
{
    m_ramMb = mb;
    applyCaches();
    Q_EMIT changed();
    m_store.set(PrefKeys::perfRamMb, mb);
    auto task = applyNative();
    co_await std::move(task);
}

QCoro::Task<> PerformanceService::setCpuPercent(int percent)
{
    m_cpuPercent = percent;
    // The processor cap sizes no cache, so the cache limits are not re-applied.
    Q_EMIT changed();
    m_store.set(PrefKeys::perfCpu, percent);
    auto task = applyNative();
    co_await std::move(task);
}

QCoro::Task<> PerformanceService::applyNative()
{
    try {
        auto call = m_channel.call(tavix::window::SetPerformanceLimits{.ramMb = m_ramMb, .cpuPercent = m_cpuPercent});
        co_await std::move(call);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "no host, an older host or a refusal leave the process uncapped");
    }
}

QCoro::Task<> PerformanceService::releaseMemory()
{
    // The local caches are emptied before the host is asked, so they are empty even when the call
    // fails.
    QPixmapCache::clear();
    m_covers.clear();
    try {
        auto call = m_channel.call(tavix::window::TrimMemory{});
        co_await std::move(call);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the caches are empty either way");
    }
}

void PerformanceService::applyCaches()
{
    // QPixmapCache takes its limit in kilobytes: 32 MiB becomes 32768.
    QPixmapCache::setCacheLimit(static_cast<int>(imageCacheBytes() / 1024));
    m_covers.setMaxBytes(coverCacheBytes());
}

void PerformanceService::reset()
{
    m_quality = PerfQuality::balanced;
    m_ramMb = 0;
    m_cpuPercent = 0;
    // This neither emits, stores nor contacts the host.
    applyCaches();
}
