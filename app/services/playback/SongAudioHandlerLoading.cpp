// The handler's loading of a queue and its transport: play, skip, pause, seek, the move on at an end.
#include "services/playback/SongAudioHandler.h"

#include <QtConcurrent>
#include <algorithm>

#include "services/common/ErrorText.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/FutureAwaiter.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {
// A load that has not finished within 25 seconds fails as timed out.
constexpr milliseconds loadLimit{25000};
constexpr milliseconds advanceDelay{150};
// Past 3 seconds into a song, previous restarts it instead of going back.
constexpr microseconds restartThreshold{3000000};
// From this many entries a load checks its files on a worker.
constexpr qsizetype checkOnWorkerFrom = 1000;
} // namespace

// --- loading ---

QCoro::Task<> SongAudioHandler::load(QList<Song> songs, int index)
{
    QList<SongRef> list = refsOf(songs);
    // With shuffle on, the chosen song plays first and only the others are shuffled; the given
    // order is kept in m_unshuffled.
    if (m_shuffle && !list.isEmpty()) {
        // An index out of range is pulled in: 7 in a list of 5 becomes 4, and -1 becomes 0.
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
    // Pauses are counted when the load is asked for; a pause before the command finishes changes
    // the count and stops it from autoplaying.
    const int pauses = m_pauses;
    auto pending = enqueueCommand(PlayerErrorKind::load, [this, list, start, autoplay, position, pauses] {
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
    // With nothing playable, the old queue and current entry stay.
    if (playable.isEmpty())
        co_return;
    m_queue = playable;
    // The wanted song is found again by id among the playable ones, first match; if it was
    // dropped, the first playable entry plays. The list [missing, b, c] with start 0 becomes queue
    // [b, c] at index 0.
    const QString chosenId = list.at(std::clamp(start, 0, int(list.size()) - 1))->id;
    const auto found =
        std::find_if(m_queue.begin(), m_queue.end(), [&](const SongRef& s) { return s->id == chosenId; });
    m_index = std::clamp(found == m_queue.end() ? 0 : int(found - m_queue.begin()), 0, int(m_queue.size()) - 1);
    // Queue and media item are published before the player loads, so a failed load still shows the
    // new queue.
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
    // A pause asked for while the load waited is the last word.
    const bool play = autoplay && m_pauses == pauses;
    // With playing wanted, a failed load passes over an unplayable source; otherwise it is only
    // reported.
    if (failure)
        loadFailed(PlayerErrorKind::load, failure, m_index, play);
    else if (play)
        startPlaying();
}

void SongAudioHandler::startPlaying()
{
    // Taken when a hold at a song's end is still on while sleep at end is off.
    if (m_holding && !m_sleepAtEnd) {
        // Held at the end of the song the sleep paused on: playing goes on from there, as the
        // end of that song would have.
        if (m_player->processingState() == ProcessingState::completed) {
            // Repeat one replays the same song; any other mode moves on as a natural end would.
            if (m_repeat == PlayRepeat::one) {
                Guard::start(playIndex(m_index));
            } else {
                moveOnFromEnd();
            }
            return;
        }
        // Mid-song the hold is dropped, so the player does not stop again at this song's end.
        holdAtEnd(false);
    }
    // Play runs detached; its failure becomes an error rather than reaching any caller.
    auto run = [](QPointer<SongAudioHandler> self, QCoro::Task<> play) -> QCoro::Task<> {
        try {
            co_await std::move(play);
        } catch (...) {
            if (self)
                self->reportError(PlayerErrorKind::play, describeError(std::current_exception()));
        }
    };
    Guard::start(run(QPointer<SongAudioHandler>(this), m_player->play()));
}

// --- transport ---

QCoro::Task<> SongAudioHandler::skipToQueueItem(int index)
{
    // An index outside the queue is ignored; the ref makes the command play this song even if it
    // moves before its turn.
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
    auto pending = enqueueCommand(PlayerErrorKind::load,
        [this, index, pauses, entry, from] { return playIndexCommand(index, pauses, entry, from); });
    co_await std::move(pending);
}

int SongAudioHandler::placeOf(const SongRef& entry, int index) const
{
    return entry ? int(m_queue.indexOf(entry)) : index;
}

QCoro::Task<> SongAudioHandler::playIndexCommand(int index, int pauses, SongRef entry, microseconds from)
{
    // A given entry that was removed before the command's turn cancels the skip.
    if (m_queue.isEmpty() || m_disposed || (entry && !m_queue.contains(entry)))
        co_return;
    index = placeOf(entry, index);
    const int n = int(m_queue.size());
    // Wraps into the queue: -1 in a queue of 5 gives 4, and 5 gives 0; next and previous go around
    // through this.
    const int j = ((index % n) + n) % n;
    m_index = j;
    QPointer<SongAudioHandler> self(this);
    std::exception_ptr failure;
    try {
        auto pending = m_player->seek(from, j);
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        // A pause asked for since the skip was asked for is not undone by passing over.
        loadFailed(PlayerErrorKind::load, failure, j, m_pauses == pauses);
        co_return;
    }
    // A pause asked for since the skip was asked for is not undone by it.
    if (self && m_pauses == pauses)
        startPlaying();
}

QCoro::Task<> SongAudioHandler::skipToNext()
{
    // Repeat one or all goes on to the next entry, wrapping from the last; with repeat off, only
    // the last entry stops instead.
    if (m_repeat != PlayRepeat::off || m_index < m_queue.size() - 1) {
        auto pending = playIndex(m_index + 1);
        co_await std::move(pending);
    } else {
        auto stopping = enqueueCommand(PlayerErrorKind::stop, [this] { return stopAtEndCommand(); });
        co_await std::move(stopping);
    }
}

QCoro::Task<> SongAudioHandler::stopAtEndCommand()
{
    auto pending = m_player->pause();
    co_await std::move(pending);
    // Stopping at the end pauses and rewinds to the start of the first entry.
    auto rewinding = m_player->seek(microseconds(0), 0);
    co_await std::move(rewinding);
}

QCoro::Task<> SongAudioHandler::skipToPrevious()
{
    if (m_queue.isEmpty())
        co_return;
    // At 3 seconds or less it goes back one entry, wrapping from the first to the last whatever
    // the repeat mode.
    if (m_player->position() > restartThreshold) {
        auto pending = enqueueCommand(PlayerErrorKind::seek, [this] { return restartCommand(); });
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
    // Counted before pausing, so a load or skip already waiting sees a changed count and will not
    // start playing.
    ++m_pauses;
    auto pending = pausePlayer();
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::pausePlayer()
{
    auto pausing = IgnoredError::await(m_player->pause(), "only a closed player refuses to pause");
    co_await std::move(pausing);
}

// Runs at once, outside the command chain; its failure is only reported.
QCoro::Task<> SongAudioHandler::seek(microseconds position)
{
    QPointer<SongAudioHandler> self(this);
    try {
        auto pending = m_player->seek(position);
        co_await std::move(pending);
    } catch (...) {
        if (self)
            reportError(PlayerErrorKind::seek, describeError(std::current_exception()));
    }
}

void SongAudioHandler::scheduleAutoAdvance()
{
    // A pending advance is not restarted, so completions close together give one advance.
    if (!m_advanceTimer.isActive())
        m_advanceTimer.start(advanceDelay);
}

void SongAudioHandler::onAutoAdvance()
{
    // Rechecked when the timer fires: unless the player is still completed, not held and not
    // disposed, nothing moves.
    if (m_disposed || m_holding || m_player->processingState() != ProcessingState::completed)
        return;
    moveOnFromEnd();
}

void SongAudioHandler::moveOnFromEnd()
{
    // Same rule as skipToNext: on from a middle entry or under any repeat, otherwise stop at the
    // end.
    if (m_index < m_queue.size() - 1 || m_repeat != PlayRepeat::off) {
        Guard::start(skipToNext());
    } else {
        Guard::start(enqueueCommand(PlayerErrorKind::stop, [this] { return stopAtEndCommand(); }));
    }
}
