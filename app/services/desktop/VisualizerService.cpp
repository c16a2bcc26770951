/*
 * Keeps the stored on/off switch and counts active views, so the host's capture starts on the
 * first start() and stops on the last stop(). It fetches band levels from the host and eases the
 * bars toward them. read() turns any channel error or non-finite level into an empty list.
 */
#include "services/desktop/VisualizerService.h"

#include <cmath>

#include "services/common/IgnoredError.h"
#include "services/desktop/WindowChannel.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

namespace window = tavix::window;

VisualizerService::VisualizerService(WindowChannel& channel, PreferencesStore& store, QObject* parent)
    : QObject(parent), m_channel(channel), m_enabled(store, PrefKeys::visualizerOn)
{}

void VisualizerService::load()
{
    m_enabled.load();
}

void VisualizerService::setEnabled(bool on)
{
    m_enabled.write(on);
    Q_EMIT enabledChanged(on);
}

void VisualizerService::start()
{
    // Post-increment: the start is posted only when the count was 0.
    if (m_active++ == 0)
        m_channel.post(window::VisualizerStart{});
}

void VisualizerService::stop()
{
    // An extra stop() leaves the count at 0 rather than going negative.
    if (m_active == 0)
        return;
    if (--m_active == 0)
        m_channel.post(window::VisualizerStop{});
}

QCoro::Task<QList<double>> VisualizerService::read()
{
    std::vector<double> bands;
    try {
        auto call = m_channel.call(window::VisualizerBands{});
        bands = co_await std::move(call);
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "no host, an older one, or an answer that is no list of levels: no bars");
        co_return QList<double>();
    }
    const QList<double> levels(bands.begin(), bands.end());
    // A NaN would stick in its bar for good.
    for (const double v : levels)
        if (!std::isfinite(v))
            co_return QList<double>();
    co_return levels;
}

QList<double> VisualizerService::smooth(const QList<double>& previous, const QList<double>& target)
{
    // The longer list sets the length, so new bars grow from 0 and vanished bars decay toward 0.
    const qsizetype n = std::max(previous.size(), target.size());
    QList<double> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double p = i < previous.size() ? previous[i] : 0.0;
        const double t = i < target.size() ? target[i] : 0.0;
        const double k = t > p ? riseFactor : fallFactor;
        // With p 0 and t 1 this gives 0.65; with p 1 and t 0 it gives 0.86.
        out.append(p + (t - p) * k);
    }
    return out;
}

void VisualizerService::reset()
{
    m_enabled.show(true);
    // The count is cleared without posting a stop to the host.
    m_active = 0;
}
