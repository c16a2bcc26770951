/*
 * Hands out strictly increasing timestamps, with one counter for microseconds and one for
 * milliseconds behind a single lock. advance takes the wall clock unless it is not past the last
 * value: with last 1000 and now 990 it returns 1001.
 */
#include "models/library/IdClock.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <mutex>

namespace {
// Process-wide: ids made by any owner must never repeat.
std::mutex clockLock;
qint64 lastMicros = 0;
qint64 lastMillis = 0;

qint64 advance(qint64& last, qint64 now)
{
    std::lock_guard guard(clockLock);
    last = std::max(now, last + 1);
    return last;
}
} // namespace

qint64 IdClock::nextMicros()
{
    using namespace std::chrono;
    const qint64 now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return advance(lastMicros, now);
}

qint64 IdClock::nextMillis()
{
    return advance(lastMillis, QDateTime::currentMSecsSinceEpoch());
}
