/*
 * Builds mpv's "af" text for the equalizer. Every band is lowered by half the highest positive
 * gain, and each band whose adjusted gain is at least 0.05 dB away from zero becomes an equalizer
 * entry at its frequency. The entries are joined into one lavfi graph behind a conversion to
 * planar float, and oneDecimal writes each gain.
 */
#include "services/engine/MpvFilter.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "services/engine/AudioPlayer.h"

namespace {

// d with exactly one decimal: the nearest such number to the exact value of d, an exact half
// rounded away from zero.
QString oneDecimal(double d)
{
    const double p = d * 10.0;
    const double residual = std::fma(d, 10.0, -p); // exact: d * 10 == p + residual
    const double low = std::floor(p);
    double n;
    // A tie is settled by the exact product: 0.25 gives p = 2.5 and residual 0, so it becomes 3
    // and "0.3"; -0.25 gives low -3 and "-0.3".
    if (p - low == 0.5) {
        if (residual > 0)
            n = low + 1;
        else if (residual < 0)
            n = low;
        else
            n = p > 0 ? low + 1 : low;
    } else {
        n = std::round(p);
    }
    const qint64 tenths = qint64(n);
    const qint64 whole = std::llabs(tenths);
    return QStringLiteral("%1%2.%3").arg(tenths < 0 ? QStringLiteral("-") : QString()).arg(whole / 10).arg(whole % 10);
}
} // namespace

QString mpvFilter(bool enabled, const QList<double>& gains)
{
    if (!enabled)
        return {};
    const int count = std::min(int(gains.size()), int(AudioPlayer::equalizerFrequencies.size()));
    if (std::all_of(gains.begin(), gains.begin() + count, [](double g) { return std::abs(g) < 0.05; }))
        return {};
    const double top = count > 0 ? *std::max_element(gains.begin(), gains.begin() + count) : 0.0;
    // For example, gains {6, -2, 0} give top 6 and pre -3, so the bands become 3, -5 and -3.
    const double pre = top > 0 ? -top / 2 : 0.0;
    QStringList bands;
    for (int i = 0; i < count; ++i) {
        const double d = gains.at(i) + pre;
        if (std::abs(d) < 0.05)
            continue;
        bands.append(
            QStringLiteral("equalizer=f=%1:t=o:w=1:g=%2").arg(AudioPlayer::equalizerFrequencies[i]).arg(oneDecimal(d)));
    }
    if (bands.isEmpty())
        return {};
    return QStringLiteral("format=format=floatp,lavfi=[") + bands.join(QLatin1Char(',')) + QLatin1Char(']');
}
