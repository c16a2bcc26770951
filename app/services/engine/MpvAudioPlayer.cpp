// The player's seam: the engine calls, transport, settings, what it reads and what it sends out.
// The playlist, mpv's events and the filter chain have files of their own.
#include "services/engine/MpvAudioPlayer.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "services/engine/MpvEngine.h"
#include "services/engine/MpvLibrary.h"

using std::chrono::microseconds;

// The library itself is loaded and checked when the first player starts.
static_assert((MPV_CLIENT_API_VERSION >> 16) == 2, "built against libmpv client API 2");

MpvAudioPlayer::MpvAudioPlayer(qint64 bufferBytes, std::chrono::milliseconds stallLimit, QObject* parent)
    : AudioPlayer(parent), m_engine(std::make_unique<MpvEngine>(bufferBytes)), m_stallLimit(stallLimit)
{
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &MpvAudioPlayer::onStalled);
    m_engine->onEvent = [this](const mpv_event& event) { onEngineEvent(&event); };
    m_engine->onError = [this](const QString& text) { Q_EMIT engineError(text); };
    m_engine->onFilterFailed = [this](const QString& text) { refuseFilter(text); };
    m_engine->onDevicesChanged = [this] { Q_EMIT audioDevicesChanged(); };
    m_engine->observe(obsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsDuration, "duration", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsPause, "pause", MPV_FORMAT_FLAG);
    m_engine->observe(obsEof, "eof-reached", MPV_FORMAT_FLAG);
    m_engine->observe(obsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_engine->observe(obsCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsSpeed, "speed", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsIdle, "idle-active", MPV_FORMAT_FLAG);
    m_positionClock.start();
}

MpvAudioPlayer::~MpvAudioPlayer()
{
    shutdown();
}

void MpvAudioPlayer::ensureOpen() const
{
    if (m_disposed)
        throw AudioPlayerError("the player is closed");
    if (!m_engine->isOpen())
        throw AudioPlayerError(m_engine->closedReason().toStdString());
}

QCoro::Task<QVariant> MpvAudioPlayer::call(QStringList args)
{
    ensureOpen();
    QPointer<MpvAudioPlayer> self(this);
    auto replying = m_engine->command(args);
    QVariant result = co_await std::move(replying);
    if (!self)
        throw AudioPlayerError("the player is closed");
    co_return result;
}

QCoro::Task<> MpvAudioPlayer::setProperty(QByteArray name, QVariant value)
{
    ensureOpen();
    QPointer<MpvAudioPlayer> self(this);
    auto pending = m_engine->setProperty(name, value);
    co_await std::move(pending);
    if (!self)
        throw AudioPlayerError("the player is closed");
}

QCoro::Task<> MpvAudioPlayer::setEngineOption(QByteArray name, QString value)
{
    if (!m_engine->isOpen())
        throw AudioPlayerError(m_engine->closedReason().toStdString());
    auto pending = m_engine->setProperty(name, value);
    co_await std::move(pending);
}

QCoro::Task<> MpvAudioPlayer::play()
{
    // Stopped after an output failure: nothing is loaded to play until an entry is.
    if (m_phase == MpvPhase::halted)
        co_return;
    auto pending = setProperty(QByteArrayLiteral("pause"), false);
    co_await std::move(pending);
    m_paused = false;
    publishChanges(true);
}

QCoro::Task<> MpvAudioPlayer::pause()
{
    auto pending = setProperty(QByteArrayLiteral("pause"), true);
    co_await std::move(pending);
    m_paused = true;
    publishChanges(true);
}

QCoro::Task<> MpvAudioPlayer::stop()
{
    auto pending = callv(QStringLiteral("stop"), QStringLiteral("keep-playlist"));
    co_await std::move(pending);
    // A stopped player is not playing: whatever is loaded next waits for play().
    auto pausing = pause();
    co_await std::move(pausing);
}

QCoro::Task<> MpvAudioPlayer::seek(microseconds position, std::optional<int> index)
{
    ensureOpen();
    if (index) {
        if (m_playlist.isEmpty())
            co_return;
        if (*index < 0 || *index >= m_playlist.size())
            throw AudioPlayerError("no playlist entry at that index");
        if (currentIndex() != index || m_phase == MpvPhase::loading || processingState() == ProcessingState::idle) {
            const int at = *index;
            auto pending = m_edits.run([this, at, position]() -> QCoro::Task<> {
                // Edits queued before may have shortened the playlist.
                if (at >= m_playlist.size())
                    throw AudioPlayerError("no playlist entry at that index");
                auto playing = playEntry(at, position);
                co_await std::move(playing);
            });
            co_await std::move(pending);
            co_return;
        }
    }
    auto seeking = callv(QStringLiteral("seek"), secondsText(position), QStringLiteral("absolute"));
    co_await std::move(seeking);
    // mpv reports the new time only some time after its answer: from now on the position is the
    // one sought, for whoever reads it once the seek is done.
    const double sought = std::max(0.0, double(position.count()) / 1e6);
    m_timePos = m_reportedTimePos = m_duration ? std::min(sought, *m_duration) : sought;
    emitPositionIfChanged();
}

QCoro::Task<> MpvAudioPlayer::setVolume(double volume)
{
    const double linear = std::clamp(volume, 0.0, 1.3);
    // mpv's volume is cubic: its gain is (volume/100)^3.
    auto pending = setProperty(QByteArrayLiteral("volume"), 100.0 * std::cbrt(linear));
    co_await std::move(pending);
    m_volume = linear;
}

QCoro::Task<> MpvAudioPlayer::setSpeed(double speed)
{
    const double clamped = std::clamp(speed, 0.5, 2.0);
    auto pending = setProperty(QByteArrayLiteral("speed"), clamped);
    co_await std::move(pending);
    // The observed property follows only after the reply; callers read the speed at once.
    m_speed = clamped;
}

QString MpvAudioPlayer::secondsText(microseconds t)
{
    return QString::number(double(t.count()) / 1e6, 'f', 6);
}

namespace {
QString loopFile(LoopMode mode)
{
    return mode == LoopMode::one ? QStringLiteral("inf") : QStringLiteral("no");
}
} // namespace

QCoro::Task<> MpvAudioPlayer::setLoopMode(LoopMode mode)
{
    m_loopMode = mode;
    // While held at the end the entry does not loop; the mode applies once the hold ends.
    if (m_holdAtEnd)
        co_return;
    auto pending = setProperty(QByteArrayLiteral("loop-file"), loopFile(mode));
    co_await std::move(pending);
}

QCoro::Task<> MpvAudioPlayer::setHoldAtEnd(bool on)
{
    m_holdAtEnd = on;
    // "always" keeps mpv at the end of every entry, not only the last one.
    auto keeping = setProperty(QByteArrayLiteral("keep-open"), on ? QStringLiteral("always") : QStringLiteral("yes"));
    co_await std::move(keeping);
    auto looping = setProperty(QByteArrayLiteral("loop-file"), loopFile(m_holdAtEnd ? LoopMode::off : m_loopMode));
    co_await std::move(looping);
}

QCoro::Task<> MpvAudioPlayer::setGapless(bool on)
{
    auto setting =
        setEngineOption(QByteArrayLiteral("gapless-audio"), on ? QStringLiteral("yes") : QStringLiteral("no"));
    co_await std::move(setting);
}

std::optional<AudioDevice> MpvAudioPlayer::audioDevice() const
{
    return m_engine->audioDevice();
}

QList<AudioDevice> MpvAudioPlayer::audioDevices() const
{
    return m_engine->audioDevices();
}

QCoro::Task<> MpvAudioPlayer::setAudioDevice(const AudioDevice& device)
{
    auto setting = setEngineOption(QByteArrayLiteral("audio-device"), device.name);
    co_await std::move(setting);
}

QCoro::Task<> MpvAudioPlayer::dispose()
{
    shutdown();
    co_return;
}

void MpvAudioPlayer::shutdown()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_engine->onEvent = nullptr;
    m_engine->onError = nullptr;
    m_engine->onFilterFailed = nullptr;
    m_engine->onDevicesChanged = nullptr;
    m_engine->close();
    if (m_loadWait) {
        Completion done = m_loadWait->done;
        m_loadWait.reset();
        QTimer::singleShot(
            0, QCoreApplication::instance(), [done] { done.fail(AudioPlayerError("the player is closed")); });
    }
}

microseconds MpvAudioPlayer::position() const
{
    return microseconds(std::llround(m_timePos * 1e6));
}

microseconds MpvAudioPlayer::previousStillSounding() const
{
    return microseconds(std::llround(std::max(0.0, -m_reportedTimePos) * 1e6));
}

microseconds MpvAudioPlayer::bufferedPosition() const
{
    return microseconds(std::llround(std::max(m_cacheTime, m_timePos) * 1e6));
}

std::optional<microseconds> MpvAudioPlayer::duration() const
{
    if (!m_duration)
        return std::nullopt;
    return microseconds(std::llround(*m_duration * 1e6));
}

ProcessingState MpvAudioPlayer::processingState() const
{
    if (m_playlist.isEmpty())
        return ProcessingState::idle;
    switch (m_phase) {
    case MpvPhase::idle:
    case MpvPhase::halted: return ProcessingState::idle;
    case MpvPhase::loading: return ProcessingState::loading;
    case MpvPhase::completed: return ProcessingState::completed;
    case MpvPhase::ready: break;
    }
    return m_pausedForCache ? ProcessingState::buffering : ProcessingState::ready;
}

std::optional<int> MpvAudioPlayer::currentIndex() const
{
    // After an output failure the entry that failed stays the current one.
    if (m_phase == MpvPhase::idle || !m_currentId)
        return std::nullopt;
    return m_playlist.indexOfEngineId(*m_currentId);
}

void MpvAudioPlayer::publishChanges(bool playerEvent)
{
    watchStall();
    QPointer<MpvAudioPlayer> self(this);
    const bool nowPlaying = playing();
    if (nowPlaying != m_lastPlaying) {
        m_lastPlaying = nowPlaying;
        Q_EMIT playingChanged(nowPlaying);
        if (!self)
            return;
    }
    const auto d = duration();
    if (d != m_lastDuration) {
        m_lastDuration = d;
        Q_EMIT durationChanged(d);
        if (!self)
            return;
    }
    const auto buffered = bufferedPosition();
    if (buffered != m_lastBuffered) {
        m_lastBuffered = buffered;
        Q_EMIT bufferedPositionChanged(buffered);
        if (!self)
            return;
    }
    const auto state = processingState();
    const auto index = currentIndex();
    if (state != m_lastState || index != m_lastIndex) {
        m_lastState = state;
        m_lastIndex = index;
        Q_EMIT playbackEventChanged(state, index);
        if (!self)
            return;
    }
    // mpv reports the time as it plays: the feed follows those reports, with no timer of its own.
    emitPositionIfChanged(!playerEvent);
}

void MpvAudioPlayer::emitPositionIfChanged(bool throttled)
{
    const auto p = position();
    // The end of the entry before runs out while the position stays at zero: a fade follows it.
    const auto still = previousStillSounding();
    if (p == m_lastPosition && still == m_lastStillSounding)
        return;
    // While playing, a value kept back is followed by the next report; paused, none may follow.
    const qint64 now = m_positionClock.elapsed();
    const qint64 durationMs = m_duration ? qint64(*m_duration * 1000) : 0;
    const qint64 interval = std::clamp<qint64>(durationMs / 800, 16, 200);
    if (throttled && playing() && m_lastPositionAt >= 0 && now - m_lastPositionAt < interval)
        return;
    m_lastPosition = p;
    m_lastStillSounding = still;
    m_lastPositionAt = now;
    Q_EMIT positionChanged(p);
}
