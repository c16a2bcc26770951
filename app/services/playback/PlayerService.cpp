/*
 * Drives one SongAudioHandler for the views and mirrors its state into fields that listeners
 * re-read on changed(). The constructor ties each stored setting to its own signal and follows the
 * handler's signals. Play requests choose the starting song and the queue, then await the
 * handler's load. Each media-item event then reconciles m_currentSong with the handler's queue,
 * reapplies normalisation and may extend the smart queue.
 */
#include "services/playback/PlayerService.h"

#include <algorithm>
#include <cmath>

#include "services/common/IgnoredError.h"
#include "services/common/Guard.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/SmartQueue.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PrefKeys.h"

namespace {

// Anything not remote counts as local; only local songs are measured for loudness.
bool isLocal(const Song& song)
{
    return !song.isRemote();
}

// Statistics and preference writes are best effort here.
template <typename F>
void quietly(F&& work)
{
    // Any exception is noted and swallowed, so a failing store write cannot stop construction.
    try {
        work();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "statistics and preference writes are best effort");
    }
}

} // namespace

template <typename T, typename Value>
void PlayerService::announceOn(const StoredSetting<T>& setting, void (PlayerService::*signal)(Value))
{
    // Holds the setting by reference, which stays valid because each one passed is a member;
    // Value(...) converts the stored type, e.g. the qint64 crossfade seconds to int.
    connect(&setting.notifier(), &SettingNotifier::changed, this, [this, &setting, signal] {
        if (m_disposed)
            return;
        Q_EMIT(this->*signal)(Value(setting.value()));
        notify();
    });
}

PlayerService::PlayerService(
    SettingsService settings, SongAudioHandler* handler, LoudnessService& loudness, QObject* parent)
    : QObject(parent), m_handler(handler), m_loudness(loudness), m_volume(settings.store(), PrefKeys::playerVolume),
      m_fadeSeconds(settings.store(), PrefKeys::crossfadeSeconds), m_speed(settings.store(), PrefKeys::playSpeed),
      m_normalize(settings.store(), PrefKeys::normalizeVolume), m_smartQueue(settings.store(), PrefKeys::smartQueue),
      m_settings(settings), m_quality([] { return PerfQuality::balanced; }),
      m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    announceOn(m_volume, &PlayerService::volumeChanged);
    announceOn(m_speed, &PlayerService::speedChanged);
    announceOn(m_fadeSeconds, &PlayerService::fadeSecondsChanged);
    announceOn(m_normalize, &PlayerService::normalizeChanged);
    announceOn(m_smartQueue, &PlayerService::smartQueueChanged);
    connect(handler, &SongAudioHandler::playingChanged, this, [this](bool on) {
        m_playing = on;
        notify();
    });
    connect(handler, &SongAudioHandler::positionChanged, this, &PlayerService::onPosition);
    // Listening time goes to the statistics every 20 s and on song changes, not on every position
    // event.
    m_flushTimer.setInterval(flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &PlayerService::flushListening);
    m_flushTimer.start();
    // A plain callback, not a connection, so the QPointer turns a call after destruction into a
    // no-op.
    handler->setOnSleepEnd([self = QPointer<PlayerService>(this)] {
        if (self)
            self->notify();
    });
    connect(handler, &SongAudioHandler::durationChanged, this, [this](std::optional<Micros> d) {
        // An unknown duration is stored as zero, which makes maybeCount fall back to countCap.
        m_duration = d.value_or(Micros(0));
        notify();
    });
    connect(handler, &SongAudioHandler::volumeChanges, this, [this](double v) { m_volume.show(v); });
    handler->listenMediaItem(this, [this](const std::optional<MediaItem>& item) { onMediaItem(item); });
    connect(handler, &SongAudioHandler::queueVersionChanged, this, [this](int) { notify(); });
    connect(handler, &SongAudioHandler::errorChanged, this, [this] { notify(); });
    // Each item change lets the smart queue grow; extendSmartQueue reads m_currentSong, which the
    // listener above sets.
    handler->listenMediaItem(this, [this](const std::optional<MediaItem>&) { Guard::start(extendSmartQueue()); });

    // setFadeSeconds writes the stored crossfade back, so it runs under quietly.
    restoreVolume();
    quietly([&] { Guard::start(setFadeSeconds(int(m_fadeSeconds.value()))); });
    Guard::start(restoreModes());
}

PlayerService::~PlayerService()
{
    // A service destroyed without dispose still writes its pending listening time.
    if (!m_disposed)
        flushListening();
}

void PlayerService::notify()
{
    // progress() follows every changed(), so views that show time also refresh on state changes.
    if (m_disposed)
        return;
    Q_EMIT changed();
    Q_EMIT progress();
}

QList<Song> PlayerService::queue() const
{
    return m_handler->songs();
}

int PlayerService::queueIndex() const
{
    return m_handler->currentIndex();
}

bool PlayerService::shuffle() const
{
    return m_handler->shuffle();
}

PlayRepeat PlayerService::repeat() const
{
    return m_handler->repeat();
}

std::optional<PlayerError> PlayerService::playerError() const
{
    return m_handler->error();
}

bool PlayerService::normalizeSupported() const
{
    return m_loudness.available();
}

bool PlayerService::sleepAtEndOfSong() const
{
    return m_handler->sleepAtEnd();
}

void PlayerService::consumePlayerError()
{
    m_handler->clearError();
}

void PlayerService::setWindowVisible(bool visible)
{
    m_windowVisible = visible;
}

QList<Song> PlayerService::localSongs(const QList<LocalSong>& list)
{
    QList<Song> out;
    out.reserve(list.size());
    for (const LocalSong& local : list)
        out.append(Song::fromLocal(local));
    return out;
}

// Scans forward from index, without wrapping, for the first playable song: with five songs, index
// 3 and songs 3 and 4 unplayable, nothing loads.
QCoro::Task<> PlayerService::playLocalSongs(QList<LocalSong> list, int index)
{
    if (list.isEmpty() || index < 0 || index >= list.size())
        co_return;
    const QList<Song> songs = localSongs(list);
    int startAt = index;
    while (startAt < songs.size() && !SongAudioHandler::isPlayable(songs[startAt]))
        ++startAt;
    if (startAt >= songs.size())
        co_return;
    // Set before the load is awaited, so listeners see the choice at once.
    m_currentSong = songs[startAt];
    notify();
    auto loading = m_handler->load(songs, startAt);
    co_await std::move(loading);
}

QCoro::Task<> PlayerService::playSong(Song song, QList<Song> songs)
{
    auto starting = start(std::move(song), std::move(songs));
    co_await std::move(starting);
}

QCoro::Task<> PlayerService::start(Song song, QList<Song> songs)
{
    // Lists of checkOnLoadFrom (1000) songs or more skip the per-song isPlayable checks below.
    if (songs.size() >= checkOnLoadFrom) {
        auto loading = startLarge(std::move(song), std::move(songs));
        co_await std::move(loading);
        co_return;
    }
    QList<Song> playable;
    for (const Song& s : songs) {
        if (SongAudioHandler::isPlayable(s))
            playable.append(s);
    }
    // When the requested song is not among the playable ones, a playable one is put first, e.g. X
    // with [A, B, C] loads [X, A, B, C] at 0; an unplayable one starts the queue at the first
    // playable song instead.
    QString target = song.id;
    const bool listed = std::any_of(playable.begin(), playable.end(), [&](const Song& s) { return s.id == song.id; });
    if (!listed) {
        if (SongAudioHandler::isPlayable(song)) {
            playable.prepend(song);
        } else {
            if (playable.isEmpty())
                co_return;
            target = playable.first().id;
        }
    }
    if (playable.isEmpty())
        co_return;
    // With duplicate ids the first match wins.
    int i = 0;
    for (int k = 0; k < playable.size(); ++k) {
        if (playable[k].id == target) {
            i = k;
            break;
        }
    }
    m_currentSong = playable[i];
    notify();
    auto loading = m_handler->load(playable, i);
    co_await std::move(loading);
}

// Finds the first song with the same id; a playable song not in the list is put first. For an
// unplayable song m_currentSong is left as it is until a media-item event sets it.
QCoro::Task<> PlayerService::startLarge(Song song, QList<Song> songs)
{
    // The handler's load drops the songs that cannot play on a worker and starts at the first
    // playable one from the given index: a stat per song here would hold up the window.
    int at = -1;
    for (int k = 0; k < songs.size(); ++k) {
        if (songs[k].id == song.id) {
            at = k;
            break;
        }
    }
    if (SongAudioHandler::isPlayable(song)) {
        if (at < 0) {
            songs.prepend(song);
            at = 0;
        }
        m_currentSong = songs[at];
        notify();
    } else {
        // Started from the first playable song, as for a short list.
        at = 0;
    }
    auto loading = m_handler->load(songs, at);
    co_await std::move(loading);
}

// Queues the seed, then the picks, with radioCount as the count and the seed's id excluded; after
// starting, the smart queue is switched on and stored unless the service was destroyed meanwhile.
QCoro::Task<> PlayerService::startRadio(Song seed)
{
    QPointer<PlayerService> self(this);
    const QList<LocalSong> library = m_settings.records().getLocalSongsUnique();
    const auto counts = m_settings.statistics().getPlayCounts();
    const auto favorites = m_settings.collections().getFavoriteIdsSet();
    const auto picks = SmartQueue::pick({seed.id}, favorites, library, counts, seed.album, seed.artist, radioCount);
    QList<Song> queue{seed};
    queue += localSongs(picks);
    auto starting = start(seed, queue);
    co_await std::move(starting);
    if (!self)
        co_return;
    auto smart = setSmartQueue(true);
    co_await std::move(smart);
}

QCoro::Task<> PlayerService::togglePlay()
{
    if (!m_currentSong)
        co_return;
    auto toggling = m_handler->togglePlay();
    co_await std::move(toggling);
}

QCoro::Task<> PlayerService::next()
{
    auto skipping = m_handler->skipToNext();
    co_await std::move(skipping);
}

QCoro::Task<> PlayerService::previous()
{
    auto skipping = m_handler->skipToPrevious();
    co_await std::move(skipping);
}

QCoro::Task<> PlayerService::seek(Micros position)
{
    auto seeking = m_handler->seek(position);
    co_await std::move(seeking);
}

// The queue edits only forward to the handler; listeners hear of them through the constructor's
// queueVersionChanged connection.
QCoro::Task<> PlayerService::addToQueue(QList<Song> songs)
{
    auto adding = m_handler->addToQueue(std::move(songs));
    co_await std::move(adding);
}

QCoro::Task<> PlayerService::playNext(QList<Song> songs)
{
    auto adding = m_handler->playNext(std::move(songs));
    co_await std::move(adding);
}

QCoro::Task<> PlayerService::moveInQueue(int from, int to)
{
    auto moving = m_handler->move(from, to);
    co_await std::move(moving);
}

QCoro::Task<> PlayerService::removeFromQueue(int index)
{
    auto removing = m_handler->removeAt(index);
    co_await std::move(removing);
}

QCoro::Task<> PlayerService::clearQueue()
{
    auto clearing = m_handler->clearUpcoming();
    co_await std::move(clearing);
}

void PlayerService::onMediaItem(const std::optional<MediaItem>& item)
{
    if (!item) {
        m_currentSong.reset();
        notify();
        return;
    }
    // Runs on every playback event: the queue is looked at, never copied.
    std::optional<Song> song = m_handler->songAt(m_handler->currentIndex());
    // The current index is tried first; an id mismatch falls back to a lookup by id, and if that
    // fails too the previous song is kept without notifying.
    if (!song || song->id != item->id)
        song = m_handler->songAt(m_handler->indexOfId(item->id));
    if (!song)
        return;
    m_currentSong = std::move(song);
    notify();
    Guard::start(applyNormalize());
}

// Applies a measured factor only when normalisation is on, loudness is available and the song is
// local; otherwise it resets to 1.0, so no earlier song's factor stays.
QCoro::Task<> PlayerService::applyNormalize()
{
    QPointer<PlayerService> self(this);
    if (m_normalize.value() && m_currentSong && m_loudness.available() && isLocal(*m_currentSong)) {
        const QString id = m_currentSong->id;
        auto measuring = m_loudness.factorFor(m_currentSong->streamUrl);
        const double factor = co_await std::move(measuring);
        // Another song, or the switch turned off meanwhile: this factor is not wanted.
        if (!self || !m_currentSong || m_currentSong->id != id || !m_normalize.value())
            co_return;
        m_handler->setNormalizeFactor(factor);
        // The next local song starts being measured; the result is neither awaited nor used here.
        if (const std::optional<Song> next = m_handler->songAt(m_handler->currentIndex() + 1); next && isLocal(*next))
            Guard::start(m_loudness.lufs(next->streamUrl));
        co_return;
    }
    m_handler->setNormalizeFactor(1.0);
}

QCoro::Task<> PlayerService::extendSmartQueue()
{
    // m_extending keeps a second run from starting while an add is awaited.
    if (!m_smartQueue.value() || m_extending || !m_currentSong)
        co_return;
    // Extends only when at most one song follows the current one: with 10 songs at index 8, one
    // remains and it goes on; at index 7, two remain and it stops.
    if (m_handler->queueLength() - 1 - m_handler->currentIndex() > 1)
        co_return;
    const QList<Song> songs = m_handler->songs();
    QPointer<PlayerService> self(this);
    m_extending = true;
    try {
        const QList<LocalSong> library = m_settings.records().getLocalSongsUnique();
        // Every id already queued is excluded, so picks do not repeat songs in the queue.
        QSet<QString> exclude;
        for (const Song& s : songs)
            exclude.insert(s.id);
        const auto counts = m_settings.statistics().getPlayCounts();
        const auto favorites = m_settings.collections().getFavoriteIdsSet();
        const auto picks =
            SmartQueue::pick(exclude, favorites, library, counts, m_currentSong->album, m_currentSong->artist);
        if (!picks.isEmpty()) {
            auto adding = addToQueue(localSongs(picks));
            co_await std::move(adding);
        }
    } catch (...) {
        // A failed read or add is noted; the flag is still cleared, so the next item change
        // retries.
        IgnoredError::note(std::current_exception(), "the smart queue tries again with the next song");
    }
    // Skipped when the service was destroyed during the await, since the flag is a member.
    if (self)
        m_extending = false;
}
