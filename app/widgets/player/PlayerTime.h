#pragma once

#include <QString>
#include <chrono>

// A duration as m:ss: unpadded minutes that never fold into hours (0:09, 75:03), truncated.
inline QString fmt(std::chrono::microseconds duration)
{
    const qint64 t = std::max<qint64>(0, duration.count());
    const qint64 minutes = t / 60'000'000;
    const qint64 seconds = t / 1'000'000 - 60 * minutes;
    return QString::number(minutes) + QStringLiteral(":") + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}
