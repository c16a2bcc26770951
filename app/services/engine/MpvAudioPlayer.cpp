#include "services/engine/MpvAudioPlayer.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "services/common/Guard.h"
#include "services/engine/AudioFilterCheck.h"
#include "services/engine/MpvEngine.h"
#include "services/engine/MpvFilter.h"
#include "services/engine/MpvLibrary.h"
#include "services/common/FileNames.h"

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

namespace {
QString seconds(microseconds t)
{
    return QString::number(double(t.count()) / 1e6, 'f', 6);
}

QString target(const AudioSource& source)
{
    return source.location();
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
    m_restarting.reset();
    m_endAfterLog.reset();
    failLoadWait(QStringLiteral("loading interrupted"));
    m_loadWait = LoadWait{entryId, false, Completion()};
    return m_loadWait->done;
}

void MpvAudioPlayer::failLoadWait(const QString& text, bool sourceFailed)
{
    if (!m_loadWait)
        return;
    Completion done = m_loadWait->done;
    m_loadWait.reset();
    if (sourceFailed)
        done.fail(AudioSourceError(text.toStdString()));
    else
        done.fail(AudioPlayerError(text.toStdString()));
}

QCoro::Task<> MpvAudioPlayer::playEntry(int index, microseconds position)
{
    // mpv may have opened the next entry ahead of time (for a gapless change) and would play that
    // open file even when it is gone from the folder by now: a file that is gone fails as it would
    // without that, and what plays goes on.
    if (const Entry& entry = m_entries.at(index); entry.file && !FileNames::exists(entry.location))
        throw AudioSourceError(MpvLibrary::errorText(MPV_ERROR_LOADING_FAILED).toStdString());
    // An entry put into mpv's playlist behind one at its end would be played by mpv at once, before
    // it is asked to: mpv stays at the end of every entry until the one asked for plays.
    const bool known = m_entries.at(index).engineId != 0;
    QPointer<MpvAudioPlayer> self(this);
    if (!known) {
        auto holding = setProperty(QByteArrayLiteral("keep-open"), QStringLiteral("always"));
        co_await std::move(holding);
    }
    std::exception_ptr failure;
    try {
        auto loading = loadIntoEngine(index);
        const qint64 id = co_await std::move(loading);
        m_halted = false;
        m_startedAt.reset();
        if (position.count() > 0)
            m_startedAt = {id, double(position.count()) / 1e6};
        if (position.count() > 0) {
            auto pending = setProperty(QByteArrayLiteral("start"), seconds(position));
            co_await std::move(pending);
            m_resetStart = true;
        }
        Completion loaded = armLoadWait(id);
        auto starting = callv(QStringLiteral("playlist-play-index"), QString::number(m_window.indexOf(id)));
        co_await std::move(starting);
        co_await loaded;
    } catch (...) {
        failure = std::current_exception();
    }
    // A player closed (or gone) while the entry loaded has no engine left to release.
    if (!self || m_disposed)
        throw AudioPlayerError("the player is closed");
    if (!known) {
        auto releasing =
            setProperty(QByteArrayLiteral("keep-open"), m_holdAtEnd ? QStringLiteral("always") : QStringLiteral("yes"));
        co_await std::move(releasing);
    }
    if (failure)
        std::rethrow_exception(failure);
    auto fitting = fitWindow();
    co_await std::move(fitting);
}

QCoro::Task<qint64> MpvAudioPlayer::loadIntoEngine(int index)
{
    if (const qint64 known = m_entries.at(index).engineId)
        co_return known;
    const QString location = m_entries.at(index).location;
    auto appending = callv(QStringLiteral("loadfile"), location, QStringLiteral("append"));
    const QVariant result = co_await std::move(appending);
    const qint64 id = entryIdOf(result);
    m_window.append(id);
    // The entries may have been replaced meanwhile; what mpv holds is still known by its id.
    if (index < m_entries.size() && m_entries.at(index).location == location && m_entries.at(index).engineId == 0)
        m_entries[index].engineId = id;
    co_return id;
}

QCoro::Task<> MpvAudioPlayer::fitWindow()
{
    const std::optional<int> current = currentIndex();
    if (!current || !m_currentId)
        co_return;
    const qint64 currentId = *m_currentId;
    const int next = *current + 1 < m_entries.size() ? *current + 1 : -1;
    const qint64 nextId = next >= 0 ? m_entries.at(next).engineId : 0;
    // What mpv would go on to must be the next entry: anything else leaves its playlist.
    const QList<qint64> window = m_window;
    for (int i = 0; i < window.size(); ++i) {
        const qint64 id = window.at(i);
        const bool keep = id == currentId || (id != 0 && id == nextId && i > 0 && window.at(i - 1) == currentId);
        if (keep)
            continue;
        auto removing = callv(QStringLiteral("playlist-remove"), QString::number(m_window.indexOf(id)));
        co_await std::move(removing);
        m_window.removeOne(id);
        if (const std::optional<int> at = indexOfEngineId(id))
            m_entries[*at].engineId = 0;
    }
    if (next >= 0 && next < m_entries.size() && m_entries.at(next).engineId == 0) {
        auto loading = loadIntoEngine(next);
        co_await std::move(loading);
    }
}

void MpvAudioPlayer::scheduleFitWindow()
{
    if (m_fitPending || m_disposed)
        return;
    m_fitPending = true;
    auto fit = [](QPointer<MpvAudioPlayer> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto step = self->m_edits.run([self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            self->m_fitPending = false;
            auto fitting = self->fitWindow();
            co_await std::move(fitting);
        });
        try {
            co_await std::move(step);
        } catch (const AudioPlayerError&) {
            // A closed player has no playlist left to fit.
        }
    };
    Guard::start(fit(QPointer<MpvAudioPlayer>(this)));
}

std::optional<int> MpvAudioPlayer::indexOfEngineId(qint64 id) const
{
    if (id == 0)
        return std::nullopt;
    if (m_currentHint < m_entries.size() && m_entries.at(m_currentHint).engineId == id)
        return int(m_currentHint);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).engineId == id) {
            m_currentHint = i;
            return int(i);
        }
    }
    return std::nullopt;
}

QCoro::Task<> MpvAudioPlayer::setAudioSources(
    QList<AudioSource> sources, int initialIndex, microseconds initialPosition)
{
    ensureOpen();
    auto replacing = m_edits.run([this, sources, initialIndex, initialPosition] {
        return replaceSources(sources, initialIndex, initialPosition);
    });
    co_await std::move(replacing);
}

QCoro::Task<> MpvAudioPlayer::replaceSources(QList<AudioSource> sources, int initialIndex, microseconds position)
{
    ensureOpen();
    failLoadWait(QStringLiteral("loading interrupted"));
    m_restarting.reset();
    m_endAfterLog.reset();
    auto pending = callv(QStringLiteral("stop"));
    co_await std::move(pending);
    m_halted = false;
    m_window.clear();
    m_entries.clear();
    m_entries.reserve(sources.size());
    for (const auto& source : sources)
        m_entries.append({target(source), source.kind() == AudioSource::Kind::file, 0});
    if (m_entries.isEmpty())
        co_return;
    auto playing = playEntry(std::clamp(initialIndex, 0, int(m_entries.size()) - 1), position);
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
        if (m_entries.isEmpty())
            co_return;
        if (*index < 0 || *index >= m_entries.size())
            throw AudioPlayerError("no playlist entry at that index");
        if (currentIndex() != index || m_loading || processingState() == ProcessingState::idle) {
            const int at = *index;
            auto pending = m_edits.run([this, at, position]() -> QCoro::Task<> {
                // Edits queued before may have shortened the playlist.
                if (at >= m_entries.size())
                    throw AudioPlayerError("no playlist entry at that index");
                auto playing = playEntry(at, position);
                co_await std::move(playing);
            });
            co_await std::move(pending);
            co_return;
        }
    }
    auto seeking = callv(QStringLiteral("seek"), seconds(position), QStringLiteral("absolute"));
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
    // A chain refused once is refused again: the entries would each fail to start for it.
    if (!filter.isEmpty() && filter == m_refusedFilter)
        co_return;
    if (const auto why = filter.isEmpty() ? std::nullopt : AudioFilterCheck::refusal(filter)) {
        // Never handed to mpv; the chain in force before goes too, as the equalizer changed.
        m_refusedFilter = filter;
        m_filter.clear();
        QPointer<MpvAudioPlayer> self(this);
        Q_EMIT engineError(*why);
        if (self)
            Q_EMIT filterRefused(*why);
        if (!self)
            co_return;
        auto clearing = setEngineOption(QByteArrayLiteral("af"), QString());
        co_await std::move(clearing);
        co_return;
    }
    m_filter = filter;
    m_filterChangedAt = m_timePos;
    auto setting = setEngineOption(QByteArrayLiteral("af"), filter);
    co_await std::move(setting);
}

void MpvAudioPlayer::refuseFilter(const QString& text)
{
    if (m_filter.isEmpty())
        return;
    m_refusedFilter = std::exchange(m_filter, QString());
    // mpv keeps a chain it could not build and then has no sound to play: an entry loading now
    // ends without starting, and one playing runs out at once. The chain goes; the entry
    // loading starts again, the one playing goes on from where it was.
    QPointer<MpvAudioPlayer> self(this);
    if ((m_loading || m_endAfterLog) && m_currentId) {
        m_endAfterLog.reset();
        m_restarting = m_currentId;
        Guard::start(dropRefusedFilter(std::nullopt));
        Guard::start(restartEntry(*m_currentId));
    } else {
        const bool playing = m_active && !m_halted;
        Guard::start(dropRefusedFilter(playing ? std::optional<double>(m_filterChangedAt) : std::nullopt));
    }
    if (self)
        Q_EMIT filterRefused(text);
}

QCoro::Task<> MpvAudioPlayer::dropRefusedFilter(std::optional<double> resumeAt)
{
    try {
        auto dropping = setEngineOption(QByteArrayLiteral("af"), QString());
        co_await std::move(dropping);
        if (resumeAt) {
            auto seeking =
                callv(QStringLiteral("seek"), QString::number(*resumeAt, 'f', 6), QStringLiteral("absolute"));
            co_await std::move(seeking);
        }
    } catch (const AudioPlayerError&) {
        // A closed player has nothing left to play.
    }
}

QCoro::Task<> MpvAudioPlayer::restartEntry(qint64 entryId)
{
    QPointer<MpvAudioPlayer> self(this);
    try {
        const qsizetype index = m_window.indexOf(entryId);
        if (index < 0 || m_restarting != entryId) {
            // Gone, or a newer command chose what plays.
            if (m_restarting == entryId)
                m_restarting.reset();
            co_return;
        }
        // Queued behind the chain's removal, so the entry starts without it; a load waiting for
        // it goes on waiting.
        auto starting = callv(QStringLiteral("playlist-play-index"), QString::number(index));
        co_await std::move(starting);
    } catch (const AudioPlayerError& error) {
        if (!self)
            co_return;
        if (m_restarting == entryId)
            m_restarting.reset();
        failLoadWait(QString::fromUtf8(error.what()));
    }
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
    auto inserting = m_edits.run([this, index, sources]() -> QCoro::Task<> {
        if (index < 0 || index > m_entries.size())
            throw AudioPlayerError("insert position out of range");
        QList<Entry> added;
        added.reserve(sources.size());
        for (const auto& source : sources)
            added.append({target(source), source.kind() == AudioSource::Kind::file, 0});
        m_entries.insert(index, added.size(), Entry());
        std::copy(added.begin(), added.end(), m_entries.begin() + index);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
    co_await std::move(inserting);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::moveSource(int from, int to)
{
    ensureOpen();
    auto moving = m_edits.run([this, from, to]() -> QCoro::Task<> {
        const int n = int(m_entries.size());
        if (from < 0 || from >= n || to < 0 || to >= n)
            throw AudioPlayerError("move out of range");
        if (from == to)
            co_return;
        m_entries.move(from, to);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
    co_await std::move(moving);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::removeSource(int index)
{
    ensureOpen();
    auto removing = m_edits.run([this, index]() -> QCoro::Task<> {
        if (index < 0 || index >= m_entries.size())
            throw AudioPlayerError("remove out of range");
        // The entry that plays goes from mpv too, which moves on to what follows it there.
        if (const qint64 id = m_entries.at(index).engineId) {
            auto pending = callv(QStringLiteral("playlist-remove"), QString::number(m_window.indexOf(id)));
            co_await std::move(pending);
            m_window.removeOne(id);
        }
        m_entries.removeAt(index);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
    co_await std::move(removing);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::removeAllBut(int index)
{
    ensureOpen();
    auto keeping = m_edits.run([this, index]() -> QCoro::Task<> {
        if (index < 0 || index >= m_entries.size())
            throw AudioPlayerError("remove out of range");
        const Entry kept = m_entries.at(index);
        m_entries = {kept};
        m_currentHint = 0;
        // mpv holds two entries at most: whatever is not the kept one goes from it.
        const QList<qint64> window = m_window;
        for (const qint64 id : window) {
            if (id == kept.engineId)
                continue;
            auto removing = callv(QStringLiteral("playlist-remove"), QString::number(m_window.indexOf(id)));
            co_await std::move(removing);
            m_window.removeOne(id);
        }
    });
    co_await std::move(keeping);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::clearSources()
{
    m_restarting.reset();
    m_endAfterLog.reset();
    auto clearing = m_edits.run([this]() -> QCoro::Task<> {
        // "stop" clears the whole playlist; "playlist-clear" would keep the playing entry.
        auto pending = callv(QStringLiteral("stop"));
        co_await std::move(pending);
        m_halted = false;
        m_entries.clear();
        m_window.clear();
    });
    co_await std::move(clearing);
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
    if (m_entries.isEmpty() || !m_active || m_halted)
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
    return indexOfEngineId(*m_currentId);
}

void MpvAudioPlayer::onEngineEvent(const void* raw)
{
    const auto& event = *static_cast<const mpv_event*>(raw);
    bool playerEvent = true;
    std::optional<std::pair<PlaybackFailure, QString>> failure;
    // After an output failure mpv goes on through the playlist until the stop arrives: those
    // entries are not what the player shows.
    // After a refused filter chain the same holds until the entry that could not start for it
    // starts again.
    const bool entryEvent = event.event_id == MPV_EVENT_START_FILE || event.event_id == MPV_EVENT_FILE_LOADED
        || event.event_id == MPV_EVENT_END_FILE;
    if (m_restarting && event.event_id == MPV_EVENT_START_FILE
        && static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id == *m_restarting)
        m_restarting.reset();
    const bool passedOver = (m_halted || m_restarting) && entryEvent;
    switch (passedOver ? MPV_EVENT_NONE : event.event_id) {
    case MPV_EVENT_START_FILE: {
        const qint64 id = static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id;
        m_currentId = id;
        m_active = true;
        m_loading = true;
        m_eof = false;
        m_timePos = 0;
        m_reportedTimePos = 0;
        m_filterChangedAt = 0;
        m_duration.reset();
        if (m_loadWait && m_loadWait->entryId == id)
            m_loadWait->started = true;
        // mpv went on to the next entry, or was told to play one: the one after it follows.
        scheduleFitWindow();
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
        const bool unloaded = current && m_loading;
        if (current)
            m_loading = false;
        if (end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED) {
            haltAfterOutputFailure(end->playlist_entry_id);
            failure = {PlaybackFailure::output, MpvLibrary::errorText(end->error)};
            break;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR && unloaded && !m_filter.isEmpty()) {
            // mpv hands out its log lines only between events: the line that says the filter
            // chain failed may come after this end. It is taken once this round of events is in.
            m_endAfterLog = EndedEntry{end->playlist_entry_id, end->error};
            QMetaObject::invokeMethod(
                this, [this] { finishEndAfterLog(); }, Qt::QueuedConnection);
            break;
        }
        failure = endEntry(end->playlist_entry_id, end->reason == MPV_END_FILE_REASON_ERROR, end->error);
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

std::optional<std::pair<PlaybackFailure, QString>> MpvAudioPlayer::endEntry(qint64 entryId, bool failed, int error)
{
    // An end that comes before the awaited entry started is that of an earlier run of it.
    const bool awaited = m_loadWait && m_loadWait->entryId == entryId && m_loadWait->started;
    if (failed && m_currentId == entryId)
        haltAfterSourceFailure(entryId);
    if (!awaited) {
        if (failed)
            return std::make_pair(PlaybackFailure::source, MpvLibrary::errorText(error));
        return std::nullopt;
    }
    if (m_resetStart) {
        m_resetStart = false;
        Guard::start(setProperty(QByteArrayLiteral("start"), QStringLiteral("none")));
    }
    failLoadWait(failed ? MpvLibrary::errorText(error) : QStringLiteral("loading interrupted"), failed);
    return std::nullopt;
}

void MpvAudioPlayer::finishEndAfterLog()
{
    // The filter chain was not what ended it: it is an end like any other.
    if (!m_endAfterLog || m_disposed)
        return;
    const EndedEntry ended = *std::exchange(m_endAfterLog, std::nullopt);
    QPointer<MpvAudioPlayer> self(this);
    const auto failure = endEntry(ended.entryId, true, ended.error);
    if (!self)
        return;
    publishChanges(true);
    if (self && failure)
        Q_EMIT playbackFailed(failure->first, failure->second, std::nullopt);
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

void MpvAudioPlayer::haltAfterSourceFailure(qint64 entryId)
{
    m_halted = true;
    m_currentId = entryId;
    m_loading = false;
    m_eof = false;
    m_stallTimer.stop();
    if (m_resetStart) {
        m_resetStart = false;
        Guard::start(setProperty(QByteArrayLiteral("start"), QStringLiteral("none")));
    }
    Guard::start(halt());
}

QCoro::Task<> MpvAudioPlayer::halt()
{
    try {
        // In the order of the edits: an entry loaded after the failure is not stopped by it.
        auto halting = m_edits.run([this]() -> QCoro::Task<> {
            auto pausing = pause();
            co_await std::move(pausing);
            auto stopping = callv(QStringLiteral("stop"), QStringLiteral("keep-playlist"));
            co_await std::move(stopping);
        });
        co_await std::move(halting);
    } catch (const AudioPlayerError&) {
        // A closed player has nothing left to stop.
    }
}

bool MpvAudioPlayer::expectsProgress() const
{
    return m_active && !m_halted && m_currentId && (m_loading || (!m_paused && !m_eof));
}

void MpvAudioPlayer::watchStall()
{
    if (!expectsProgress()) {
        m_stallTimer.stop();
        return;
    }
    // Every new time restarts the wait: only a time that stands still runs it out.
    const bool moved = m_timePos != m_stallTimePos;
    m_stallTimePos = m_timePos;
    if (moved || !m_stallTimer.isActive())
        m_stallTimer.start(m_stallLimit);
}

void MpvAudioPlayer::onStalled()
{
    if (m_disposed || !expectsProgress())
        return;
    const qint64 entryId = *m_currentId;
    const bool awaited = m_loadWait && m_loadWait->entryId == entryId;
    haltAfterSourceFailure(entryId);
    const QString text = QStringLiteral("no data for %1 s").arg(double(m_stallLimit.count()) / 1000.0);
    if (awaited) {
        failLoadWait(text, true);
        return;
    }
    QPointer<MpvAudioPlayer> self(this);
    publishChanges(true);
    if (self)
        Q_EMIT playbackFailed(PlaybackFailure::source, text, currentIndex());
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
        m_reportedTimePos = number().value_or(m_loading ? 0.0 : m_reportedTimePos);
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
