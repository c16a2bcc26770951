#include "services/playback/SongAudioHandler.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <random>

#include "services/common/ErrorText.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/FileNames.h"
#include "services/common/FutureAwaiter.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {
constexpr milliseconds loadLimit{25000};
constexpr milliseconds advanceDelay{150};
constexpr microseconds restartThreshold{3000000};
constexpr microseconds sleepLead{400000};
// From this many entries a load checks its files on a worker.
constexpr qsizetype checkOnWorkerFrom = 1000;
constexpr const char* onlyClosedRefuses = "only a closed player refuses";

bool isFileAddress(const QString& address)
{
    return !address.contains(QStringLiteral("://"));
}

// One engine for the process: shuffles need nothing from an owner but fresh numbers.
std::mt19937& randomEngine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}
} // namespace

SongAudioHandler::SongAudioHandler(std::unique_ptr<AudioPlayer> player) : m_player(std::move(player))
{
    m_advanceTimer.setSingleShot(true);
    connect(&m_advanceTimer, &QTimer::timeout, this, &SongAudioHandler::onAutoAdvance);
    connect(m_player.get(), &AudioPlayer::positionChanged, this, &SongAudioHandler::onPosition);
    connect(m_player.get(), &AudioPlayer::playingChanged, this, [this](bool) { publishState(); });
    connect(m_player.get(), &AudioPlayer::playbackEventChanged, this, &SongAudioHandler::onPlaybackEvent);
    connect(m_player.get(), &AudioPlayer::playbackFailed, this, &SongAudioHandler::onPlaybackFailed);
    // The song plays on without the equalizer; the user is told why it does nothing.
    connect(m_player.get(), &AudioPlayer::filterRefused, this,
        [this](const QString& text) { reportError(QStringLiteral("equalizer: ") + text); });
}

SongAudioHandler::~SongAudioHandler() = default;

bool SongAudioHandler::isPlayable(const Song& song)
{
    if (isFileAddress(song.streamUrl))
        return QFileInfo(song.streamUrl).isAbsolute() && FileNames::exists(song.streamUrl);
    // Of the addresses with a scheme only http and https reach the engine.
    return AudioSource::url(song.streamUrl, {}).has_value();
}

MediaItem SongAudioHandler::toMediaItem(const Song& song)
{
    MediaItem item;
    item.id = song.id;
    item.title = song.title;
    item.album = song.album;
    item.artist = song.artist;
    if (song.duration > 0)
        item.duration = milliseconds(song.duration);
    if (isFileAddress(song.streamUrl))
        item.artUri = QUrl::fromLocalFile(song.streamUrl);
    item.playable = true;
    return item;
}

std::optional<AudioSource> SongAudioHandler::sourceOf(const Song& song)
{
    if (isFileAddress(song.streamUrl))
        return AudioSource::file(song.streamUrl, toMediaItem(song));
    return AudioSource::url(song.streamUrl, toMediaItem(song));
}

QList<SongAudioHandler::SongRef> SongAudioHandler::refsOf(const QList<Song>& songs)
{
    QList<SongRef> refs;
    refs.reserve(songs.size());
    for (const auto& s : songs)
        refs.append(std::make_shared<const Song>(s));
    return refs;
}

QList<SongAudioHandler::SongRef> SongAudioHandler::playableOf(const QList<SongRef>& songs)
{
    QList<SongRef> out;
    for (const auto& s : songs)
        if (isPlayable(*s))
            out.append(s);
    return out;
}

std::optional<Song> SongAudioHandler::songAt(int index) const
{
    if (index < 0 || index >= m_queue.size())
        return std::nullopt;
    return *m_queue.at(index);
}

int SongAudioHandler::indexOfId(const QString& id) const
{
    const auto found = std::find_if(m_queue.begin(), m_queue.end(), [&](const SongRef& s) { return s->id == id; });
    return found == m_queue.end() ? -1 : int(found - m_queue.begin());
}

SongAudioHandler::LoadPlan SongAudioHandler::planLoad(const QList<SongRef>& list)
{
    LoadPlan plan;
    plan.playable = playableOf(list);
    plan.sources.reserve(plan.playable.size());
    for (const auto& s : std::as_const(plan.playable))
        plan.sources.append(*sourceOf(*s));
    return plan;
}

QList<Song> SongAudioHandler::songs() const
{
    QList<Song> out;
    out.reserve(m_queue.size());
    for (const auto& s : m_queue)
        out.append(*s);
    return out;
}

// --- the serial chain ---

QCoro::Task<> SongAudioHandler::enqueueCommand(Command command)
{
    // The chain runs on by itself; the caller resumes once its command has run, before the next
    // command starts.
    const Completion done;
    Guard::start(m_commands.run([self = QPointer<SongAudioHandler>(this), command = std::move(command), done] {
        return runCommand(self, command, done);
    }));
    co_await done;
}

QCoro::Task<> SongAudioHandler::runCommand(QPointer<SongAudioHandler> self, Command command, Completion done)
{
    if (self) {
        try {
            auto running = command();
            co_await std::move(running);
        } catch (...) {
            if (self)
                self->reportError(QStringLiteral("seek: ") + describeError(std::current_exception()));
        }
    }
    done.resolve();
}

// --- loading ---

QCoro::Task<> SongAudioHandler::load(QList<Song> songs, int index)
{
    QList<SongRef> list = refsOf(songs);
    if (m_shuffle && !list.isEmpty()) {
        const int k = std::clamp(index, 0, int(list.size()) - 1);
        m_unshuffled = list;
        QList<SongRef> rest = list;
        const SongRef chosen = rest.takeAt(k);
        std::shuffle(rest.begin(), rest.end(), randomEngine());
        rest.prepend(chosen);
        auto pending = load(rest, 0);
        co_await std::move(pending);
    } else {
        m_unshuffled.reset();
        auto loading = load(list, index);
        co_await std::move(loading);
    }
}

QCoro::Task<> SongAudioHandler::load(QList<SongRef> list, int start, bool autoplay, microseconds position)
{
    const int pauses = m_pauses;
    auto pending = enqueueCommand([this, list, start, autoplay, position, pauses] {
        return loadCommand(list, start, autoplay, position, pauses);
    });
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::loadCommand(
    QList<SongRef> list, int start, bool autoplay, microseconds position, int pauses)
{
    if (list.isEmpty() || m_disposed)
        co_return;
    QPointer<SongAudioHandler> self(this);
    LoadPlan plan;
    if (list.size() < checkOnWorkerFrom) {
        plan = planLoad(list);
    } else {
        // A whole library's file checks and sources would hold up the window: a worker makes them.
        QFuture<LoadPlan> planning = QtConcurrent::run(&SongAudioHandler::planLoad, list);
        FutureAwaiter pending(planning);
        plan = co_await pending;
        if (!self || m_disposed)
            co_return;
    }
    const QList<SongRef>& playable = plan.playable;
    if (playable.isEmpty())
        co_return;
    m_queue = playable;
    const QString chosenId = list.at(std::clamp(start, 0, int(list.size()) - 1))->id;
    const auto found =
        std::find_if(m_queue.begin(), m_queue.end(), [&](const SongRef& s) { return s->id == chosenId; });
    m_index = std::clamp(found == m_queue.end() ? 0 : int(found - m_queue.begin()), 0, int(m_queue.size()) - 1);
    queueChanged();
    publishMediaItem(toMediaItem(*m_queue.at(m_index)));

    std::exception_ptr failure;
    try {
        auto replacing = m_player->setAudioSources(std::move(plan.sources), m_index, position);
        auto pending = withTimeout(std::move(replacing), loadLimit, QStringLiteral("timed out"));
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        reportError(QStringLiteral("load: ") + describeError(failure));
    // A pause asked for while the load waited is the last word.
    if (autoplay && m_pauses == pauses)
        startPlaying();
}

void SongAudioHandler::startPlaying()
{
    if (m_holding && !m_sleepAtEnd) {
        // Held at the end of the song the sleep paused on: playing goes on from there, as the
        // end of that song would have.
        if (m_player->processingState() == ProcessingState::completed) {
            if (m_repeat == PlayRepeat::one) {
                Guard::start(playIndex(m_index));
            } else {
                moveOnFromEnd();
            }
            return;
        }
        holdAtEnd(false);
    }
    auto run = [](QPointer<SongAudioHandler> self, QCoro::Task<> play) -> QCoro::Task<> {
        try {
            co_await std::move(play);
        } catch (...) {
            if (self)
                self->reportError(QStringLiteral("play: ") + describeError(std::current_exception()));
        }
    };
    Guard::start(run(QPointer<SongAudioHandler>(this), m_player->play()));
}

// --- transport ---

QCoro::Task<> SongAudioHandler::skipToQueueItem(int index)
{
    if (index >= 0 && index < m_queue.size()) {
        auto pending = playIndex(index, m_queue.at(index));
        co_await std::move(pending);
    }
}

QCoro::Task<> SongAudioHandler::playIndex(int index, SongRef entry, microseconds from)
{
    if (m_queue.isEmpty())
        co_return;
    const int pauses = m_pauses;
    auto pending =
        enqueueCommand([this, index, pauses, entry, from] { return playIndexCommand(index, pauses, entry, from); });
    co_await std::move(pending);
}

int SongAudioHandler::placeOf(const SongRef& entry, int index) const
{
    return entry ? int(m_queue.indexOf(entry)) : index;
}

QCoro::Task<> SongAudioHandler::playIndexCommand(int index, int pauses, SongRef entry, microseconds from)
{
    if (m_queue.isEmpty() || m_disposed || (entry && !m_queue.contains(entry)))
        co_return;
    index = placeOf(entry, index);
    const int n = int(m_queue.size());
    const int j = ((index % n) + n) % n;
    m_index = j;
    QPointer<SongAudioHandler> self(this);
    try {
        auto pending = m_player->seek(from, j);
        co_await std::move(pending);
    } catch (...) {
        if (!self)
            co_return;
        // The entry that still plays stays the current one.
        if (const auto playing = m_player->currentIndex(); playing && *playing < m_queue.size())
            m_index = *playing;
        reportError(QStringLiteral("seek: ") + describeError(std::current_exception()));
        co_return;
    }
    // A pause asked for since the skip was asked for is not undone by it.
    if (self && m_pauses == pauses)
        startPlaying();
}

QCoro::Task<> SongAudioHandler::skipToNext()
{
    if (m_repeat != PlayRepeat::off || m_index < m_queue.size() - 1) {
        auto pending = playIndex(m_index + 1);
        co_await std::move(pending);
    } else {
        auto stopping = enqueueCommand([this] { return stopAtEndCommand(); });
        co_await std::move(stopping);
    }
}

QCoro::Task<> SongAudioHandler::stopAtEndCommand()
{
    auto pending = m_player->pause();
    co_await std::move(pending);
    auto rewinding = m_player->seek(microseconds(0), 0);
    co_await std::move(rewinding);
}

QCoro::Task<> SongAudioHandler::skipToPrevious()
{
    if (m_queue.isEmpty())
        co_return;
    if (m_player->position() > restartThreshold) {
        auto pending = enqueueCommand([this] { return restartCommand(); });
        co_await std::move(pending);
    } else {
        auto going = playIndex(m_index - 1);
        co_await std::move(going);
    }
}

QCoro::Task<> SongAudioHandler::restartCommand()
{
    auto pending = m_player->seek(microseconds(0));
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::togglePlay()
{
    if (!m_player->playing()) {
        if (m_player->processingState() == ProcessingState::idle && !m_queue.isEmpty()) {
            // Nothing is loaded (after an output failure, for one): the current entry is
            // loaded again where it stopped and played.
            auto loading = playIndex(m_index, nullptr, m_player->position());
            co_await std::move(loading);
            co_return;
        }
        startPlaying();
        co_return;
    }
    auto pending = pause();
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::pause()
{
    ++m_pauses;
    auto pending = pausePlayer();
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::pausePlayer()
{
    auto pausing = IgnoredError::await(m_player->pause(), "only a closed player refuses to pause");
    co_await std::move(pausing);
}

QCoro::Task<> SongAudioHandler::seek(microseconds position)
{
    QPointer<SongAudioHandler> self(this);
    try {
        auto pending = m_player->seek(position);
        co_await std::move(pending);
    } catch (...) {
        if (self)
            reportError(QStringLiteral("seek: ") + describeError(std::current_exception()));
    }
}

void SongAudioHandler::scheduleAutoAdvance()
{
    if (!m_advanceTimer.isActive())
        m_advanceTimer.start(advanceDelay);
}

void SongAudioHandler::onAutoAdvance()
{
    if (m_disposed || m_holding || m_player->processingState() != ProcessingState::completed)
        return;
    moveOnFromEnd();
}

void SongAudioHandler::moveOnFromEnd()
{
    if (m_index < m_queue.size() - 1 || m_repeat != PlayRepeat::off) {
        Guard::start(skipToNext());
    } else {
        Guard::start(enqueueCommand([this] { return stopAtEndCommand(); }));
    }
}

// --- queue editing ---

QCoro::Task<> SongAudioHandler::addToQueue(QList<Song> songs)
{
    auto pending = insert(int(m_queue.size()), songs);
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::playNext(QList<Song> songs)
{
    auto pending = insert(m_queue.isEmpty() ? 0 : m_index + 1, songs);
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::insert(int at, QList<Song> songs)
{
    const QList<SongRef> playable = playableOf(refsOf(songs));
    if (playable.isEmpty())
        co_return;
    if (m_queue.isEmpty()) {
        auto pending = load(playable, 0, false);
        co_await std::move(pending);
        co_return;
    }
    auto inserting = enqueueCommand([this, at, playable] { return insertCommand(at, playable); });
    co_await std::move(inserting);
}

QCoro::Task<> SongAudioHandler::insertCommand(int at, QList<SongRef> songs)
{
    const int k = std::clamp(at, 0, int(m_queue.size()));
    QList<AudioSource> sources;
    for (const auto& s : songs) {
        auto source = sourceOf(*s);
        if (!source)
            throw AudioPlayerError("unplayable address");
        sources.append(*source);
    }
    QPointer<SongAudioHandler> self(this);
    auto pending = m_player->insertSources(k, sources);
    co_await std::move(pending);
    if (!self)
        co_return;
    for (int i = 0; i < songs.size(); ++i)
        m_queue.insert(k + i, songs.at(i));
    if (m_unshuffled)
        m_unshuffled->append(songs);
    queueChanged();
}

QCoro::Task<> SongAudioHandler::move(int from, int to)
{
    const SongRef entry = m_queue.value(from);
    auto pending = enqueueCommand([this, from, to, entry] { return moveCommand(from, to, entry); });
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::moveCommand(int from, int to, SongRef entry)
{
    from = placeOf(entry, from);
    const int n = int(m_queue.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        co_return;
    QPointer<SongAudioHandler> self(this);
    auto pending = m_player->moveSource(from, to);
    co_await std::move(pending);
    if (!self)
        co_return;
    m_queue.move(from, to);
    if (const auto playing = m_player->currentIndex())
        m_index = *playing;
    queueChanged();
}

QCoro::Task<> SongAudioHandler::removeAt(int index)
{
    const SongRef entry = m_queue.value(index);
    auto pending = enqueueCommand([this, index, entry] { return removeCommand(index, entry); });
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::removeCommand(int index, SongRef entry)
{
    index = placeOf(entry, index);
    const int n = int(m_queue.size());
    if (index < 0 || index >= n)
        co_return;
    QPointer<SongAudioHandler> self(this);
    const SongRef removed = m_queue.at(index);
    if (n == 1) {
        auto pending = m_player->stop();
        co_await std::move(pending);
        if (!self)
            co_return;
        auto clearing = m_player->clearSources();
        co_await std::move(clearing);
        if (!self)
            co_return;
        m_queue.removeAt(index);
        if (m_unshuffled)
            m_unshuffled->removeAll(removed);
        m_index = 0;
        publishMediaItem(std::nullopt);
    } else {
        auto removing = m_player->removeSource(index);
        co_await std::move(removing);
        if (!self)
            co_return;
        m_queue.removeAt(index);
        if (m_unshuffled)
            m_unshuffled->removeAll(removed);
        if (index < m_index)
            --m_index;
        m_index = std::clamp(m_index, 0, n - 2);
    }
    queueChanged();
}

QCoro::Task<> SongAudioHandler::clearUpcoming()
{
    QPointer<SongAudioHandler> self(this);
    for (int i = int(m_queue.size()) - 1; i >= 0; --i) {
        if (i == m_index)
            continue;
        auto pending = removeAt(i);
        co_await std::move(pending);
        if (!self)
            co_return;
    }
}

// --- modes ---

QCoro::Task<> SongAudioHandler::setShuffle(bool on)
{
    if (on == m_shuffle)
        co_return;
    m_shuffle = on;
    publishModes();
    if (m_queue.isEmpty())
        co_return;
    const int n = int(m_queue.size());
    const SongRef current = m_queue.at(std::clamp(m_index, 0, n - 1));
    QList<SongRef> next;
    if (on) {
        m_unshuffled = m_queue;
        QList<SongRef> rest = m_queue;
        rest.removeAt(std::clamp(m_index, 0, n - 1));
        std::shuffle(rest.begin(), rest.end(), randomEngine());
        next.append(current);
        next.append(rest);
    } else {
        const QList<SongRef> base = m_unshuffled.value_or(m_queue);
        // Entries are told apart by identity; sets keep a long queue's reorder linear.
        const auto identities = [](const QList<SongRef>& list) {
            QSet<const Song*> set;
            set.reserve(list.size());
            for (const auto& s : list)
                set.insert(s.get());
            return set;
        };
        const QSet<const Song*> inQueue = identities(m_queue);
        const QSet<const Song*> inBase = identities(base);
        for (const auto& s : base)
            if (inQueue.contains(s.get()))
                next.append(s);
        for (const auto& s : m_queue)
            if (!inBase.contains(s.get()))
                next.append(s);
        m_unshuffled.reset();
    }
    const int k = std::max(0, int(next.indexOf(current)));
    auto pending = load(next, k, m_player->playing(), m_player->position());
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::setRepeat(PlayRepeat repeat)
{
    m_repeat = repeat;
    publishModes();
    auto looping = IgnoredError::await(
        m_player->setLoopMode(repeat == PlayRepeat::one ? LoopMode::one : LoopMode::off), onlyClosedRefuses);
    co_await std::move(looping);
}

// --- volume and speed ---

void SongAudioHandler::setVolume(double volume)
{
    m_userVolume = std::clamp(volume, 0.0, 1.0);
    Q_EMIT volumeChanges(m_userVolume);
    applyVolume();
}

void SongAudioHandler::setSleepFade(double factor)
{
    m_sleepFactor = std::clamp(factor, 0.0, 1.0);
    applyVolume();
}

void SongAudioHandler::setNormalizeFactor(double factor)
{
    m_normFactor = std::clamp(factor, 0.05, 2.0);
    applyVolume();
}

QCoro::Task<> SongAudioHandler::setPlaybackSpeed(double speed)
{
    m_speed = std::clamp(speed, 0.5, 2.0);
    QPointer<SongAudioHandler> self(this);
    auto setting = IgnoredError::await(m_player->setSpeed(m_speed), onlyClosedRefuses);
    co_await std::move(setting);
    if (self)
        publishState();
}

void SongAudioHandler::applyVolume()
{
    const double cap = m_normFactor > 1.0 ? 1.3 : 1.0;
    const double v = std::clamp(m_userVolume * m_fadeFactor * m_sleepFactor * m_normFactor, 0.0, cap);
    Guard::start(IgnoredError::await(m_player->setVolume(v), onlyClosedRefuses));
}

// --- player events ---

void SongAudioHandler::onPosition(microseconds p)
{
    const auto d = m_player->duration();
    if (m_sleepAtEnd && m_player->playing() && d && d->count() > 0 && *d - p <= sleepLead)
        sleepNow();

    double target = 1.0;
    const qint64 fade = m_crossfade.count();
    if (fade > 0 && d && 2 * m_crossfade < *d) {
        const qint64 pMs = p.count() / 1000;
        const qint64 rMs = (*d - p).count() / 1000;
        double in = pMs < fade ? double(pMs) / double(fade) : 1.0;
        target = rMs < fade ? std::min(in, double(rMs) / double(fade)) : in;
        target = std::clamp(target, 0.0, 1.0);
    }
    if (std::abs(target - m_fadeFactor) >= 0.02 || (target == 1.0 && m_fadeFactor != 1.0)) {
        m_fadeFactor = target;
        applyVolume();
    }
}

void SongAudioHandler::onPlaybackEvent(ProcessingState state, std::optional<int> index)
{
    // Without a current index in the player the last valid one stays: entry 0 is not shown as
    // playing when it is not.
    if (index && *index >= 0 && *index < m_queue.size()) {
        m_index = *index;
        publishMediaItem(toMediaItem(*m_queue.at(m_index)));
    }
    publishState();
    if (state != ProcessingState::completed)
        return;
    if (!m_holding)
        scheduleAutoAdvance();
    else if (m_sleepAtEnd)
        sleepNow(); // no position came close enough to the end
}

void SongAudioHandler::onPlaybackFailed(PlaybackFailure failure, const QString& text, std::optional<int> index)
{
    if (index && *index >= 0 && *index < m_queue.size() && *index != m_index) {
        m_index = *index;
        publishMediaItem(toMediaItem(*m_queue.at(m_index)));
    }
    // An output that goes away while a song plays leaves the player halted at that place.
    const QString prefix = failure == PlaybackFailure::source ? QStringLiteral("play: ")
        : m_player->position() > microseconds(0)              ? outputLostPrefix
                                                              : outputErrorPrefix;
    reportError(prefix + text);
    publishState();
}

// --- sleep at the end of the song ---

void SongAudioHandler::setSleepAtEnd(bool on)
{
    const bool armed = m_sleepAtEnd;
    m_sleepAtEnd = on;
    if (on && !m_holding)
        holdAtEnd(true);
    else if (!on && armed && m_holding)
        holdAtEnd(false); // cancelled before it paused; after the pause the next play ends the hold
}

void SongAudioHandler::sleepNow()
{
    m_sleepAtEnd = false;
    ++m_pauses;
    Guard::start(pausePlayer());
    if (m_onSleepEnd)
        m_onSleepEnd();
}

void SongAudioHandler::holdAtEnd(bool on)
{
    m_holding = on;
    Guard::start(IgnoredError::await(m_player->setHoldAtEnd(on), onlyClosedRefuses));
}

// --- publishing ---

void SongAudioHandler::publishState()
{
    const bool playing = m_player->playing();
    PlaybackState s = playbackState();
    s.controls = {playing ? MediaControl::pause : MediaControl::play, MediaControl::stop, MediaControl::skipToPrevious,
        MediaControl::skipToNext};
    s.systemActions = {MediaAction::seek, MediaAction::seekForward, MediaAction::seekBackward};
    s.compactActionIndices = {0, 1, 2};
    s.processingState = m_player->processingState() == ProcessingState::completed ? SessionProcessingState::completed
                                                                                  : SessionProcessingState::ready;
    s.playing = playing;
    s.updatePosition = m_player->position();
    s.updateTime = QDateTime::currentDateTime();
    s.bufferedPosition = m_player->bufferedPosition();
    s.speed = m_player->speed();
    s.queueIndex = m_index;
    publishPlaybackState(std::move(s));
}

void SongAudioHandler::publishModes()
{
    PlaybackState s = playbackState();
    s.shuffleMode = m_shuffle ? SessionShuffleMode::all : SessionShuffleMode::none;
    s.repeatMode = m_repeat == PlayRepeat::one ? SessionRepeatMode::one
        : m_repeat == PlayRepeat::all          ? SessionRepeatMode::all
                                               : SessionRepeatMode::none;
    publishPlaybackState(std::move(s));
    Q_EMIT queueVersionChanged(++m_queueVersion);
}

void SongAudioHandler::queueChanged()
{
    publishQueue([songs = m_queue] {
        QList<MediaItem> items;
        items.reserve(songs.size());
        for (const auto& s : songs)
            items.append(toMediaItem(*s));
        return items;
    });
    Q_EMIT queueVersionChanged(++m_queueVersion);
}

void SongAudioHandler::reportError(const QString& text)
{
    if (m_error == text)
        return;
    m_error = text;
    Q_EMIT errorChanged();
}

void SongAudioHandler::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    Q_EMIT errorChanged();
}

QCoro::Task<> SongAudioHandler::dispose()
{
    m_disposed = true;
    m_advanceTimer.stop();
    auto pending = m_player->dispose();
    co_await std::move(pending);
}
