// The handler's queue editing (insert, move, remove, clear) and its modes (shuffle, repeat).
#include "services/playback/SongAudioHandler.h"

#include <QSet>
#include <algorithm>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

// --- queue editing ---

QCoro::Task<> SongAudioHandler::addToQueue(QList<Song> songs)
{
    // Appends after the last entry. When the queue is empty, insert loads the songs as a fresh
    // queue instead of editing one.
    auto pending = insert(int(m_queue.size()), songs);
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::playNext(QList<Song> songs)
{
    // With an empty queue the songs go to place 0; otherwise they go right after the current
    // entry, so with m_index 3 they start at place 4.
    auto pending = insert(m_queue.isEmpty() ? 0 : m_index + 1, songs);
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::insert(int at, QList<Song> songs)
{
    // Songs are turned into refs and filtered to the playable ones, and if none remain nothing
    // changes. An empty queue is loaded afresh from entry 0. Any other insertion is handed to
    // enqueueCommand under PlayerErrorKind::insert, with the place and songs captured by value.
    const QList<SongRef> playable = playableOf(refsOf(songs));
    if (playable.isEmpty())
        co_return;
    if (m_queue.isEmpty()) {
        auto pending = load(playable, 0, false);
        co_await std::move(pending);
        co_return;
    }
    auto inserting =
        enqueueCommand(PlayerErrorKind::insert, [this, at, playable] { return insertCommand(at, playable); });
    co_await std::move(inserting);
}

QCoro::Task<> SongAudioHandler::insertCommand(int at, QList<SongRef> songs)
{
    // The place is clamped again when the command runs, since the queue may have shrunk since the
    // caller chose it: at 9 on a queue of 5 becomes 5, an append.
    const int k = std::clamp(at, 0, int(m_queue.size()));
    QList<AudioSource> sources;
    // Every source is resolved before the player is asked, so a single unplayable song throws and
    // nothing at all is inserted.
    for (const auto& s : songs) {
        auto source = sourceOf(*s);
        if (!source)
            throw AudioPlayerError("unplayable address");
        sources.append(*source);
    }
    // The QPointer tells whether the handler was destroyed during the wait; if it was, no member
    // may be touched after it.
    QPointer<SongAudioHandler> self(this);
    auto pending = m_player->insertSources(k, sources);
    co_await std::move(pending);
    if (!self)
        co_return;
    // The local list changes only after the player has taken the sources, at the same place, so
    // both keep the same order.
    for (int i = 0; i < songs.size(); ++i)
        m_queue.insert(k + i, songs.at(i));
    // While shuffle is on, new songs also go to the end of the saved unshuffled order, so turning
    // shuffle off keeps them.
    if (m_unshuffled)
        m_unshuffled->append(songs);
    queueChanged();
}

QCoro::Task<> SongAudioHandler::move(int from, int to)
{
    // The entry is captured with its index because earlier edits may shift it before the command
    // runs; moveCommand looks it up again with placeOf.
    const SongRef entry = m_queue.value(from);
    auto pending =
        enqueueCommand(PlayerErrorKind::move, [this, from, to, entry] { return moveCommand(from, to, entry); });
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::moveCommand(int from, int to, SongRef entry)
{
    // After that lookup, a place outside the queue or a move onto itself ends the command without
    // touching the player.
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
    // The current index is read back from the player, since a move can shift it: with entry 2
    // playing, moving 0 to 4 leaves it at 1. If the player reports none, m_index stays.
    if (const auto playing = m_player->currentIndex())
        m_index = *playing;
    queueChanged();
}

QCoro::Task<> SongAudioHandler::removeAt(int index)
{
    // The entry is captured so removeCommand can find where it is by the time it runs.
    const SongRef entry = m_queue.value(index);
    auto pending =
        enqueueCommand(PlayerErrorKind::remove, [this, index, entry] { return removeCommand(index, entry); });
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
    // Removing the only entry stops the player and clears its sources instead of removing one,
    // then resets the index to 0 and publishes no media item.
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
        // A removal before the current entry shifts the index down by one. The clamp keeps it
        // among the n-1 entries left: removing entry 4 of 5 while it plays gives 3.
        if (index < m_index)
            --m_index;
        m_index = std::clamp(m_index, 0, n - 2);
    }
    queueChanged();
}

QCoro::Task<> SongAudioHandler::clearUpcoming()
{
    auto pending = enqueueCommand(PlayerErrorKind::clear, [this] { return clearUpcomingCommand(); });
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::clearUpcomingCommand()
{
    // One edit for the whole queue: a removal at a time costs a copy of the queue each, and
    // the current entry could move on while they run.
    if (m_queue.size() < 2)
        co_return;
    // The current entry is the one kept, with its index clamped so that a stale m_index still
    // names an entry.
    const int keep = std::clamp(m_index, 0, int(m_queue.size()) - 1);
    const SongRef kept = m_queue.at(keep);
    QPointer<SongAudioHandler> self(this);
    auto pending = m_player->removeAllBut(keep);
    co_await std::move(pending);
    if (!self)
        co_return;
    // The saved unshuffled order loses every queued entry except the kept one, matched by pointer.
    if (m_unshuffled) {
        QSet<const Song*> removed;
        removed.reserve(m_queue.size());
        for (const auto& s : std::as_const(m_queue))
            if (s != kept)
                removed.insert(s.get());
        m_unshuffled->removeIf([&](const SongRef& s) { return removed.contains(s.get()); });
    }
    // After removeAllBut the queue holds only the kept entry, at index 0, and it is published
    // again as the media item.
    m_queue = {kept};
    m_index = 0;
    queueChanged();
    publishMediaItem(toMediaItem(*kept));
}

// --- modes ---

QCoro::Task<> SongAudioHandler::setShuffle(bool on)
{
    // A call with the current value does nothing. The mode is published even for an empty queue,
    // which then needs no reorder.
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
        // Turning shuffle on saves the current order, keeps the current entry first and shuffles
        // the rest after it: [A,B,C,D] playing C gives C followed by some order of A, B and D.
        m_unshuffled = m_queue;
        QList<SongRef> rest = m_queue;
        rest.removeAt(std::clamp(m_index, 0, n - 1));
        std::shuffle(rest.begin(), rest.end(), randomEngine());
        next.append(current);
        next.append(rest);
    } else {
        // Turning shuffle off takes the saved order, or the queue itself if none was saved, and
        // keeps only entries still queued. It then appends, in queue order, entries added that the
        // saved order lacks.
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
    // The player reloads the new order at the current entry, given whether it was playing and its
    // position; if indexOf gives -1 the load starts at 0.
    const int k = std::max(0, int(next.indexOf(current)));
    auto pending = load(next, k, m_player->playing(), m_player->position());
    co_await std::move(pending);
}

QCoro::Task<> SongAudioHandler::setRepeat(PlayRepeat repeat)
{
    // The mode is stored and published before the player is told. Only PlayRepeat::one becomes
    // LoopMode::one; every other value turns the player's loop off.
    m_repeat = repeat;
    publishModes();
    auto looping = IgnoredError::await(
        m_player->setLoopMode(repeat == PlayRepeat::one ? LoopMode::one : LoopMode::off), onlyClosedRefuses);
    co_await std::move(looping);
}
