// mpv's events and properties as the player's phase and feeds: entries that start, load and end,
// the halt at a failed entry or output, and the wait for data that does not come.
#include "services/engine/MpvAudioPlayer.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "services/common/Guard.h"
#include "services/engine/MpvEngine.h"
#include "services/engine/MpvLibrary.h"

using std::chrono::microseconds;

void MpvAudioPlayer::step(MpvStep step)
{
    m_phase = MpvPhases::after(m_phase, step);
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
    const bool passedOver = (m_phase == MpvPhase::halted || m_restarting) && entryEvent;
    switch (passedOver ? MPV_EVENT_NONE : event.event_id) {
    case MPV_EVENT_START_FILE: {
        const qint64 id = static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id;
        m_currentId = id;
        step(MpvStep::started);
        m_timePos = 0;
        m_reportedTimePos = 0;
        m_filterChain.entryStarted();
        m_duration.reset();
        if (m_loadWait && m_loadWait->entryId == id)
            m_loadWait->started = true;
        // mpv went on to the next entry, or was told to play one: the one after it follows.
        scheduleFitWindow();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        step(MpvStep::loaded);
        // On a gapless change to an entry as long as the last one mpv reports no new duration.
        if (!m_duration) {
            QTimer::singleShot(0, this, [this, id = m_currentId] {
                if (m_currentId == id && m_phase != MpvPhase::loading && !m_duration && m_engineDuration) {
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
        const bool unloaded = current && m_phase == MpvPhase::loading;
        if (current)
            step(MpvStep::ended);
        if (end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED) {
            haltAfterOutputFailure(end->playlist_entry_id);
            failure = {PlaybackFailure::output, MpvLibrary::errorText(end->error)};
            break;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR && unloaded && m_filterChain.inForce()) {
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
        Q_EMIT playbackFailed(
            failure->first, failure->second, m_phase == MpvPhase::halted ? currentIndex() : std::nullopt);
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
    step(MpvStep::failed);
    m_currentId = entryId;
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
    step(MpvStep::failed);
    m_currentId = entryId;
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
    return m_currentId && (m_phase == MpvPhase::loading || (m_phase == MpvPhase::ready && !m_paused));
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
    if (m_phase == MpvPhase::halted && (observed == obsTimePos || observed == obsDuration || observed == obsEof))
        return;
    switch (observed) {
    case obsTimePos:
        m_reportedTimePos = number().value_or(m_phase == MpvPhase::loading ? 0.0 : m_reportedTimePos);
        m_timePos = std::max(0.0, number().value_or(m_phase == MpvPhase::loading ? 0.0 : m_timePos));
        if (m_timePos > 0)
            m_startedAt.reset();
        break;
    case obsDuration: m_duration = m_engineDuration = number(); break;
    case obsPause: m_paused = flag(); break;
    case obsEof: step(flag() ? MpvStep::atEnd : MpvStep::offEnd); break;
    case obsPausedForCache: m_pausedForCache = flag(); break;
    case obsCacheTime: m_cacheTime = number().value_or(0.0); break;
    case obsSpeed: m_speed = number().value_or(m_speed); break;
    case obsIdle:
        if (flag())
            step(MpvStep::engineIdle);
        break;
    default: break;
    }
}
