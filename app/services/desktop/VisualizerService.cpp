#include "services/desktop/VisualizerService.h"

#include <cmath>

#include "services/desktop/WindowChannel.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

using tavix::channel::Value;

VisualizerService::VisualizerService(WindowChannel& channel, PreferencesStore& store, QObject* parent)
    : QObject(parent), m_channel(channel), m_store(store)
{}

QCoro::Task<> VisualizerService::load()
{
    m_enabled = m_store.get(PrefKeys::visualizerOn);
    co_return;
}

void VisualizerService::setEnabled(bool on)
{
    m_enabled = on;
    Q_EMIT enabledChanged(on);
    m_store.set(PrefKeys::visualizerOn, on);
}

void VisualizerService::start()
{
    if (m_active++ == 0)
        m_channel.post(QStringLiteral("visualizerStart"));
}

void VisualizerService::stop()
{
    if (m_active == 0)
        return;
    if (--m_active == 0)
        m_channel.post(QStringLiteral("visualizerStop"));
}

QCoro::Task<QList<double>> VisualizerService::read()
{
    Value answer;
    try {
        auto call = m_channel.invoke(QStringLiteral("visualizerBands"));
        answer = co_await std::move(call);
    } catch (...) {
        co_return QList<double>();
    }
    QList<double> levels;
    if (answer.isFloat64List()) {
        for (const double v : answer.asFloat64List())
            levels.append(v);
    } else if (answer.isList()) {
        for (const Value& item : answer.asList()) {
            if (item.isFloat64())
                levels.append(item.asFloat64());
            else if (item.isInteger())
                levels.append(double(item.asInteger()));
            else
                co_return QList<double>();
        }
    } else {
        co_return QList<double>();
    }
    // A NaN would stick in its bar for good.
    for (const double v : levels)
        if (!std::isfinite(v))
            co_return QList<double>();
    co_return levels;
}

QList<double> VisualizerService::smooth(const QList<double>& previous, const QList<double>& target)
{
    const qsizetype n = std::max(previous.size(), target.size());
    QList<double> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double p = i < previous.size() ? previous[i] : 0.0;
        const double t = i < target.size() ? target[i] : 0.0;
        const double k = t > p ? riseFactor : fallFactor;
        out.append(p + (t - p) * k);
    }
    return out;
}

void VisualizerService::reset()
{
    m_enabled = true;
    m_active = 0;
}
