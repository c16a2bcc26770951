#include "services/engine/MpvAudioPlayer.h"

#include <QDebug>
#include <QPointer>
#include <cmath>

#include "services/common/Guard.h"
#include "services/engine/MpvEngine.h"
#include "services/engine/MpvFilter.h"
#include "services/engine/MpvLibrary.h"
#include "services/common/FileNames.h"

using std::chrono::microseconds;

// The library itself is loaded and checked when the first player starts.
static_assert((MPV_CLIENT_API_VERSION >> 16) == 2, "built against libmpv client API 2");

MpvAudioPlayer::MpvAudioPlayer(qint64 bufferBytes, QObject* parent)
    : AudioPlayer(parent), m_engine(std::make_unique<MpvEngine>(bufferBytes))
{
    m_engine->onEvent = [this](const mpv_event& event) { onEngineEvent(&event); };
    m_engine->onError = [this](const QString& text) { Q_EMIT engineError(text); };
    m_engine->onDevicesChanged = [this] { Q_EMIT audioDevicesChanged(); };
    m_engine->observe(obsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsDuration, "duration", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsPause, "pause", MPV_FORMAT_FLAG);
    m_engine->observe(obsEof, "eof-reached", MPV_FORMAT_FLAG);
    m_engine->observe(obsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_engine->observe(obsCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsSpeed, "speed", MPV_FORMAT_DOUBLE);
    m_engine->observe(obsIdle, "idle-active", MPV_FORMAT_FLAG);
    m_positionTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_positionTimer, &QTimer::timeout, this, &MpvAudioPlayer::emitPositionIfChanged);
}

MpvAudioPlayer::~MpvAudioPlayer()
{
    shutdown();
}

void MpvAudioPlayer::ensureOpen() const
{
    if (m_disposed || !m_engine->isOpen())
        throw AudioPlayerError("the player is closed");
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
        throw AudioPlayerError("the player is closed");
    auto pending = m_engine->setProperty(name, value);
    co_await std::move(pending);
}

namespace {
QString seconds(microseconds t)
{
    return QString::number(double(t.count()) / 1e6, 'f', 6);
}

QString target(const AudioSource& source)
{
    return source.location();
}

QString fileOf(const AudioSource& source)
{
    return source.kind() == AudioSource::Kind::file ? source.location() : QString();
}

qint64 entryIdOf(const QVariant& result)
{
    const QVariant id = result.toMap().value(QStringLiteral("playlist_entry_id"));
    if (!id.isValid())
        throw AudioPlayerError("mpv did not name the new playlist entry");
    return id.toLongLong();
}
} // namespace

Completion MpvAudioPlayer::armLoadWait(qint64 entryId)
{
    failLoadWait(QStringLiteral("loading interrupted"));
    m_loadWait = LoadWait{entryId, false, Completion()};
    return m_loadWait->done;
}

void MpvAudioPlayer::failLoadWait(const QString& text)
{
    if (!m_loadWait)
        return;
    Completion done = m_loadWait->done;
    m_loadWait.reset();
    done.fail(AudioPlayerError(text.toStdString()));
}

QCoro::Task<> MpvAudioPlayer::playEntry(int index, microseconds position)
{
    // mpv may have opened the next entry ahead of time (for a gapless change) and would play that
    // open file even when it is gone from the folder by now: a file that is gone fails as it would
    // without that, and what plays goes on.
    if (const QString& file = m_entryFiles.at(index); !file.isEmpty() && !FileNames::exists(file))
        throw AudioPlayerError(MpvLibrary::errorText(MPV_ERROR_LOADING_FAILED).toStdString());
    m_halted = false;
    m_startedAt.reset();
    if (position.count() > 0)
        m_startedAt = {m_entryIds.at(index), double(position.count()) / 1e6};
    if (position.count() > 0) {
        auto pending = setProperty(QByteArrayLiteral("start"), seconds(position));
        co_await std::move(pending);
        m_resetStart = true;
    }
    Completion loaded = armLoadWait(m_entryIds.at(index));
    auto starting = callv(QStringLiteral("playlist-play-index"), QString::number(index));
    co_await std::move(starting);
    co_await loaded;
}

QCoro::Task<> MpvAudioPlayer::setAudioSources(
    QList<AudioSource> sources, int initialIndex, microseconds initialPosition)
{
    ensureOpen();
    failLoadWait(QStringLiteral("loading interrupted"));
    auto pending = callv(QStringLiteral("stop"));
    co_await std::move(pending);
    m_halted = false;
    m_entryIds.clear();
    m_entryFiles.clear();
    for (const auto& source : sources) {
        auto appending = callv(QStringLiteral("loadfile"), target(source), QStringLiteral("append"));
        const QVariant result = co_await std::move(appending);
        m_entryIds.append(entryIdOf(result));
        m_entryFiles.append(fileOf(source));
    }
    if (m_entryIds.isEmpty())
        co_return;
    auto playing = playEntry(std::clamp(initialIndex, 0, int(m_entryIds.size()) - 1), initialPosition);
    co_await std::move(playing);
}

QCoro::Task<> MpvAudioPlayer::play()
{
    // Stopped after an output failure: nothing is loaded to play until an entry is.
    if (m_halted)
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
        if (m_entryIds.isEmpty())
            co_return;
        if (*index < 0 || *index >= m_entryIds.size())
            throw AudioPlayerError("no playlist entry at that index");
        if (currentIndex() != index || m_loading || processingState() == ProcessingState::idle) {
            auto pending = playEntry(*index, position);
            co_await std::move(pending);
            co_return;
        }
    }
    auto seeking = callv(QStringLiteral("seek"), seconds(position), QStringLiteral("absolute"));
    co_await std::move(seeking);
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

QCoro::Task<> MpvAudioPlayer::setEqualizer(bool enabled, QList<double> gains)
{
    auto setting = setAudioFilter(mpvFilter(enabled, gains));
    co_await std::move(setting);
}

QCoro::Task<> MpvAudioPlayer::setAudioFilter(QString filter)
{
    auto setting = setEngineOption(QByteArrayLiteral("af"), filter);
    co_await std::move(setting);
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

QCoro::Task<> MpvAudioPlayer::insertSources(int index, QList<AudioSource> sources)
{
    ensureOpen();
    if (index < 0 || index > m_entryIds.size())
        throw AudioPlayerError("insert position out of range");
    // libmpv 0.35 only appends: each entry is appended, then moved into place.
    int at = index;
    for (const auto& source : sources) {
        auto appending = callv(QStringLiteral("loadfile"), target(source), QStringLiteral("append"));
        const QVariant result = co_await std::move(appending);
        const qint64 id = entryIdOf(result);
        const int last = int(m_entryIds.size());
        m_entryIds.append(id);
        m_entryFiles.append(fileOf(source));
        if (at != last) {
            auto pending = callv(QStringLiteral("playlist-move"), QString::number(last), QString::number(at));
            co_await std::move(pending);
            m_entryIds.move(last, at);
            m_entryFiles.move(last, at);
        }
        ++at;
    }
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::moveSource(int from, int to)
{
    ensureOpen();
    const int n = int(m_entryIds.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        throw AudioPlayerError("move out of range");
    if (from == to)
        co_return;
    // mpv's second index names the entry to stand before.
    const int before = from < to ? to + 1 : to;
    auto pending = callv(QStringLiteral("playlist-move"), QString::number(from), QString::number(before));
    co_await std::move(pending);
    m_entryIds.move(from, to);
    m_entryFiles.move(from, to);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::removeSource(int index)
{
    ensureOpen();
    if (index < 0 || index >= m_entryIds.size())
        throw AudioPlayerError("remove out of range");
    auto pending = callv(QStringLiteral("playlist-remove"), QString::number(index));
    co_await std::move(pending);
    m_entryIds.removeAt(index);
    m_entryFiles.removeAt(index);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::clearSources()
{
    // "stop" clears the whole playlist; "playlist-clear" would keep the playing entry.
    auto pending = callv(QStringLiteral("stop"));
    co_await std::move(pending);
    m_halted = false;
    m_entryIds.clear();
    m_entryFiles.clear();
    auto pausing = pause();
    co_await std::move(pausing);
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
    m_positionTimer.stop();
    m_engine->onEvent = nullptr;
    m_engine->onError = nullptr;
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
    if (m_entryIds.isEmpty() || !m_active || m_halted)
        return ProcessingState::idle;
    if (m_loading)
        return ProcessingState::loading;
    if (m_eof)
        return ProcessingState::completed;
    if (m_pausedForCache)
        return ProcessingState::buffering;
    return ProcessingState::ready;
}

std::optional<int> MpvAudioPlayer::currentIndex() const
{
    // After an output failure the entry that failed stays the current one.
    if ((!m_active && !m_halted) || !m_currentId)
        return std::nullopt;
    const qsizetype i = m_entryIds.indexOf(*m_currentId);
    if (i < 0)
        return std::nullopt;
    return int(i);
}

void MpvAudioPlayer::onEngineEvent(const void* raw)
{
    const auto& event = *static_cast<const mpv_event*>(raw);
    bool playerEvent = true;
    std::optional<std::pair<PlaybackFailure, QString>> failure;
    // After an output failure mpv goes on through the playlist until the stop arrives: those
    // entries are not what the player shows.
    const bool passedOver = m_halted
        && (event.event_id == MPV_EVENT_START_FILE || event.event_id == MPV_EVENT_FILE_LOADED
            || event.event_id == MPV_EVENT_END_FILE);
    switch (passedOver ? MPV_EVENT_NONE : event.event_id) {
    case MPV_EVENT_START_FILE: {
        const qint64 id = static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id;
        m_currentId = id;
        m_active = true;
        m_loading = true;
        m_eof = false;
        m_timePos = 0;
        m_duration.reset();
        if (m_loadWait && m_loadWait->entryId == id)
            m_loadWait->started = true;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        m_loading = false;
        // On a gapless change to an entry as long as the last one mpv reports no new duration.
        if (!m_duration) {
            QTimer::singleShot(0, this, [this, id = m_currentId] {
                if (m_currentId == id && !m_loading && !m_duration && m_engineDuration) {
                    m_duration = m_engineDuration;
                    publishChanges(true);
                }
            });
        }
        if (m_resetStart) {
            m_resetStart = false;
            Guard::start(setProperty(QByteArrayLiteral("start"), QStringLiteral("none")));
        }
        if (m_loadWait && m_loadWait->started) {
            Completion done = m_loadWait->done;
            m_loadWait.reset();
            done.resolve();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<mpv_event_end_file*>(event.data);
        const bool current = m_currentId && *m_currentId == end->playlist_entry_id;
        if (current)
            m_loading = false;
        if (end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED) {
            haltAfterOutputFailure(end->playlist_entry_id);
            failure = {PlaybackFailure::output, MpvLibrary::errorText(end->error)};
            break;
        }
        const bool awaited = m_loadWait && m_loadWait->entryId == end->playlist_entry_id;
        if (end->reason == MPV_END_FILE_REASON_ERROR && !awaited)
            failure = {PlaybackFailure::source, MpvLibrary::errorText(end->error)};
        if (awaited) {
            if (m_resetStart) {
                m_resetStart = false;
                Guard::start(setProperty(QByteArrayLiteral("start"), QStringLiteral("none")));
            }
            failLoadWait(end->reason == MPV_END_FILE_REASON_ERROR ? MpvLibrary::errorText(end->error)
                                                                  : QStringLiteral("loading interrupted"));
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        playerEvent = event.reply_userdata != obsTimePos;
        onPropertyChange(event.reply_userdata, event.data);
        break;
    default: break;
    }
    QPointer<MpvAudioPlayer> self(this);
    publishChanges(playerEvent);
    if (self && failure)
        Q_EMIT playbackFailed(failure->first, failure->second, m_halted ? currentIndex() : std::nullopt);
}

void MpvAudioPlayer::haltAfterOutputFailure(qint64 entryId)
{
    // Failed again before it played (the output still gone): the place it was to go on from stays.
    if (m_startedAt && m_startedAt->first == entryId)
        m_timePos = std::max(m_timePos, m_startedAt->second);
    m_startedAt.reset();
    m_halted = true;
    m_currentId = entryId;
    m_loading = false;
    m_eof = false;
    if (m_resetStart) {
        m_resetStart = false;
        Guard::start(setProperty(QByteArrayLiteral("start"), QStringLiteral("none")));
    }
    // The entry did load; the failure goes out as a playback failure, not as the load's.
    if (m_loadWait) {
        Completion done = m_loadWait->done;
        m_loadWait.reset();
        done.resolve();
    }
    Guard::start(halt());
}

QCoro::Task<> MpvAudioPlayer::halt()
{
    try {
        auto pausing = pause();
        co_await std::move(pausing);
        auto stopping = callv(QStringLiteral("stop"), QStringLiteral("keep-playlist"));
        co_await std::move(stopping);
    } catch (const AudioPlayerError&) {
        // A closed player has nothing left to stop.
    }
}

void MpvAudioPlayer::onPropertyChange(uint64_t observed, const void* raw)
{
    const auto& property = *static_cast<const mpv_event_property*>(raw);
    const bool known = property.format != MPV_FORMAT_NONE && property.data;
    const auto flag = [&] { return known && *static_cast<int*>(property.data) != 0; };
    const auto number = [&] {
        return known ? std::optional<double>(*static_cast<double*>(property.data)) : std::nullopt;
    };
    // Halted, the failed entry keeps its place and length: what mpv reports now is of the
    // entries it runs on to and of the stop, not of what the player shows.
    if (m_halted && (observed == obsTimePos || observed == obsDuration || observed == obsEof))
        return;
    switch (observed) {
    case obsTimePos:
        m_timePos = std::max(0.0, number().value_or(m_loading ? 0.0 : m_timePos));
        if (m_timePos > 0)
            m_startedAt.reset();
        break;
    case obsDuration: m_duration = m_engineDuration = number(); break;
    case obsPause: m_paused = flag(); break;
    case obsEof: m_eof = flag(); break;
    case obsPausedForCache: m_pausedForCache = flag(); break;
    case obsCacheTime: m_cacheTime = number().value_or(0.0); break;
    case obsSpeed: m_speed = number().value_or(m_speed); break;
    case obsIdle:
        if (flag())
            m_active = false;
        break;
    default: break;
    }
}

void MpvAudioPlayer::publishChanges(bool playerEvent)
{
    QPointer<MpvAudioPlayer> self(this);
    const bool nowPlaying = playing();
    if (nowPlaying != m_lastPlaying) {
        m_lastPlaying = nowPlaying;
        updatePositionTimer();
        Q_EMIT playingChanged(nowPlaying);
        if (!self)
            return;
    }
    const auto d = duration();
    if (d != m_lastDuration) {
        m_lastDuration = d;
        updatePositionTimer();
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
    if (playerEvent)
        emitPositionIfChanged();
}

void MpvAudioPlayer::emitPositionIfChanged()
{
    const auto p = position();
    if (p == m_lastPosition)
        return;
    m_lastPosition = p;
    Q_EMIT positionChanged(p);
}

void MpvAudioPlayer::updatePositionTimer()
{
    if (!playing() || m_disposed) {
        m_positionTimer.stop();
        return;
    }
    const qint64 durationMs = m_duration ? qint64(*m_duration * 1000) : 0;
    const int interval = int(std::clamp<qint64>(durationMs / 800, 16, 200));
    if (!m_positionTimer.isActive() || m_positionTimer.interval() != interval)
        m_positionTimer.start(interval);
}
