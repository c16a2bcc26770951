// The position feed of the player service: listening time, play counting, the throttled
// position, and the sleep timer.
#include "services/common/IgnoredError.h"
#include "services/common/Guard.h"
#include "services/playback/PlayerService.h"

#include "services/playback/SongAudioHandler.h"

QDateTime PlayerService::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_now());
}

// Each position event feeds listening time, play counting and the throttled position, in that
// order.
void PlayerService::onPosition(Micros p)
{
    trackListening(p);
    m_position = p;
    maybeCount(p);
    publishPosition(p);
}

void PlayerService::trackListening(Micros p)
{
    // The last position moves on even while paused or with no song, so no gap is counted on
    // resuming; only steps between 0 and 3 s add, e.g. 1 s adds 1000 ms while a 5 s jump or a step
    // back adds none.
    const Micros d = p - m_lastListenPos;
    m_lastListenPos = p;
    if (!m_currentSong || !m_playing)
        return;
    if (!m_listenSong || m_listenSong->id != m_currentSong->id) {
        flushListening();
        m_listenSong = m_currentSong;
    }
    // Seeks, jumps and pauses add nothing.
    if (d > Micros(0) && d < listenStepLimit)
        m_listenMs += d.count() / 1000;
}

void PlayerService::flushListening()
{
    // Zeroed before the write, so time that a failing write refused is dropped rather than sent
    // again.
    const qint64 amount = m_listenMs;
    m_listenMs = 0;
    if (m_listenSong && amount > 0) {
        try {
            m_settings.statistics().addListening(*m_listenSong, amount);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "listening time is counted on a best-effort basis");
        }
    }
}

void PlayerService::maybeCount(Micros p)
{
    if (!m_currentSong)
        return;
    const QString id = m_currentSong->id;
    // Falling back under 2 s clears the mark, so a replay from the start counts again.
    if (p < recountBelow) {
        if (m_countedId == id)
            m_countedId.reset();
        return;
    }
    if (m_countedId == id)
        return;
    // Half the duration, capped at 30 s, or 30 s when the duration is unknown: a 40 s song counts
    // at 20 s, a 3 min song at 30 s.
    Micros threshold = m_duration > Micros(0) ? m_duration / 2 : countCap;
    threshold = std::min(threshold, countCap);
    if (p < threshold)
        return;
    // Marked before the writes, so a failing write is not retried on every position event.
    m_countedId = id;
    try {
        m_settings.statistics().recordPlay(id);
        m_settings.statistics().recordHistory(id);
        m_settings.statistics().addListening(*m_currentSong, 0, true);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "play counts are kept on a best-effort basis");
    }
}

std::chrono::milliseconds PlayerService::publishInterval(PerfQuality quality, bool windowVisible)
{
    // A hidden window publishes once a second; otherwise high gives 100 ms, balanced 250 ms and
    // low 500 ms.
    if (!windowVisible)
        return std::chrono::milliseconds(1000);
    switch (quality) {
    case PerfQuality::high: return std::chrono::milliseconds(100);
    case PerfQuality::low: return std::chrono::milliseconds(500);
    case PerfQuality::balanced: break;
    }
    return std::chrono::milliseconds(250);
}

void PlayerService::publishPosition(Micros p)
{
    const qint64 nowMs = m_now();
    const auto interval = publishInterval(m_quality(), m_windowVisible);
    const Micros jump = p > m_published ? p - m_published : m_published - p;
    // Publishes when the interval has passed or the position moved more than 2 s, so seeks show at
    // once.
    if (jump <= publishJump && nowMs - m_lastPublishAt < interval.count())
        return;
    m_lastPublishAt = nowMs;
    m_published = p;
    if (!m_disposed)
        Q_EMIT progress();
}

void PlayerService::setSleepTimer(std::chrono::milliseconds span)
{
    // Any earlier timer or end-of-song mode is cancelled silently; one notify follows at the end.
    cancelSleepTimer(false);
    m_sleepEndsAt = now().addMSecs(span.count());
    m_sleepTimer = std::make_unique<QTimer>();
    m_sleepTimer->setInterval(sleepTickMs);
    connect(m_sleepTimer.get(), &QTimer::timeout, this, [this] { Guard::start(sleepTick()); });
    m_sleepTimer->start();
    notify();
}

QCoro::Task<> PlayerService::sleepTick()
{
    if (!m_sleepEndsAt)
        co_return;
    QPointer<PlayerService> self(this);
    const qint64 remaining = now().msecsTo(*m_sleepEndsAt);
    // At the end, the timer and its deadline are cleared, the player is paused and the fade is
    // reset to 1.0 after the pause; in the last 10 s the fade is remaining/10000, e.g. 4000 ms
    // gives 0.4.
    if (remaining <= 0) {
        m_sleepTimer.reset();
        m_sleepEndsAt.reset();
        auto pausing = m_handler->pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
        m_handler->setSleepFade(1.0);
    } else if (remaining < sleepFadeMs) {
        // A linear fade to silence over the last 10 s.
        m_handler->setSleepFade(double(remaining) / double(sleepFadeMs));
    }
    if (self)
        notify();
}

void PlayerService::setSleepAtEndOfSong()
{
    cancelSleepTimer(false);
    m_handler->setSleepAtEnd(true);
    notify();
}

void PlayerService::cancelSleepTimer(bool notifyListeners)
{
    m_sleepTimer.reset();
    m_sleepEndsAt.reset();
    m_handler->setSleepAtEnd(false);
    m_handler->setSleepFade(1.0);
    if (notifyListeners)
        notify();
}

// Runs once; pending time is flushed before m_disposed is set, and the handler's signals to this
// service are disconnected.
void PlayerService::dispose()
{
    if (m_disposed)
        return;
    m_sleepTimer.reset();
    m_flushTimer.stop();
    flushListening();
    m_disposed = true;
    disconnect(m_handler, nullptr, this, nullptr);
}
