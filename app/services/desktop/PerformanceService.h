#pragma once

#include <QCoroTask>
#include <QObject>

#include "models/settings/PerfQuality.h"
#include "services/desktop/PixmapCacheKeeper.h"

class CoverArt;
class PreferencesStore;
class WindowChannel;

// The user's performance settings: the quality tier that paces animations and polling and
// sizes backdrop images, the memory budget that sizes the image caches and caps the working
// set, and the processor cap. The caps themselves are applied by the host over the window
// channel. Listeners re-read on changed().
class PerformanceService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MiB = 1024 * 1024;
    // The decoded-image cache is QPixmapCache, which only has a byte limit; this is the count
    // the budget is sized for.
    static constexpr int imageCacheEntries = 200;

    // The cover cache's budget follows the memory budget; `covers` outlives this object.
    PerformanceService(WindowChannel& channel, PreferencesStore& store, CoverArt& covers, QObject* parent = nullptr);

    PerfQuality quality() const { return m_quality; }
    int ramMb() const { return m_ramMb; }
    int cpuPercent() const { return m_cpuPercent; }

    // The offered values, in the settings screens' order.
    static const QList<int>& ramChoices();
    static const QList<int>& cpuChoices();

    qint64 imageCacheBytes() const { return imageCacheBytesFor(m_quality, m_ramMb); }
    qint64 coverCacheBytes() const { return coverCacheBytesFor(m_ramMb); }
    int backdropWidth() const { return backdropWidthFor(m_quality); }
    static qint64 imageCacheBytesFor(PerfQuality quality, int ramMb);
    static qint64 coverCacheBytesFor(int ramMb);
    static int backdropWidthFor(PerfQuality quality);

    // Reads the three stored values (out-of-range values fall back) and applies the cache
    // budgets; neither notifies nor contacts the host. The store is synchronous, so this is too.
    void load();

    // Each setter changes the value and notifies before it stores it; a store failure reaches
    // the caller after the change is in force.
    void setQuality(PerfQuality quality);
    QCoro::Task<> setRamMb(int mb);
    QCoro::Task<> setCpuPercent(int percent);

    // Sends the caps to the host; failures are ignored.
    QCoro::Task<> applyNative();
    // Empties the in-memory image caches, then asks the host to trim the working set; channel
    // failures are ignored.
    QCoro::Task<> releaseMemory();

    // Back to the values at start (tests).
    void reset();

Q_SIGNALS:
    void changed();

private:
    void applyCaches();

    WindowChannel& m_channel;
    PreferencesStore& m_store;
    CoverArt& m_covers;
    PerfQuality m_quality = PerfQuality::balanced;
    int m_ramMb = 0;
    int m_cpuPercent = 0;
    PixmapCacheKeeper m_pixmapCacheKeeper;
};
