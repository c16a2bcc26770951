// The player's playlist and the window of it mpv holds: the entry that plays and the one after
// it, fitted after every edit and every change of entry; and the wait for an entry to load.
#include "services/engine/MpvAudioPlayer.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "services/common/FileNames.h"
#include "services/common/Guard.h"
#include "services/engine/MpvLibrary.h"

using std::chrono::microseconds;

namespace {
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
    if (const auto& entry = m_playlist.at(index); entry.file && !FileNames::exists(entry.location))
        throw AudioSourceError(MpvLibrary::errorText(MPV_ERROR_LOADING_FAILED).toStdString());
    // An entry put into mpv's playlist behind one at its end would be played by mpv at once, before
    // it is asked to: mpv stays at the end of every entry until the one asked for plays.
    const bool known = m_playlist.at(index).engineId != 0;
    QPointer<MpvAudioPlayer> self(this);
    if (!known) {
        auto holding = setProperty(QByteArrayLiteral("keep-open"), QStringLiteral("always"));
        co_await std::move(holding);
    }
    std::exception_ptr failure;
    try {
        auto loading = loadIntoEngine(index);
        const qint64 id = co_await std::move(loading);
        step(MpvStep::resumed);
        m_startedAt.reset();
        if (position.count() > 0)
            m_startedAt = {id, double(position.count()) / 1e6};
        if (position.count() > 0) {
            auto pending = setProperty(QByteArrayLiteral("start"), secondsText(position));
            co_await std::move(pending);
            m_resetStart = true;
        }
        Completion loaded = armLoadWait(id);
        auto starting = callv(QStringLiteral("playlist-play-index"), QString::number(m_playlist.placeInEngine(id)));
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
    if (const qint64 known = m_playlist.at(index).engineId)
        co_return known;
    const QString location = m_playlist.at(index).location;
    auto appending = callv(QStringLiteral("loadfile"), location, QStringLiteral("append"));
    const QVariant result = co_await std::move(appending);
    const qint64 id = entryIdOf(result);
    m_playlist.appended(index, location, id);
    co_return id;
}

QCoro::Task<> MpvAudioPlayer::fitWindow()
{
    const std::optional<int> current = currentIndex();
    if (!current || !m_currentId)
        co_return;
    const qint64 currentId = *m_currentId;
    const int next = *current + 1 < m_playlist.size() ? *current + 1 : -1;
    const qint64 nextId = next >= 0 ? m_playlist.at(next).engineId : 0;
    for (const qint64 id : m_playlist.strayIds(currentId, nextId)) {
        auto dropping = dropFromEngine(id);
        co_await std::move(dropping);
    }
    if (next >= 0 && next < m_playlist.size() && m_playlist.at(next).engineId == 0) {
        auto loading = loadIntoEngine(next);
        co_await std::move(loading);
    }
}

QCoro::Task<> MpvAudioPlayer::dropFromEngine(qint64 id)
{
    auto removing = callv(QStringLiteral("playlist-remove"), QString::number(m_playlist.placeInEngine(id)));
    co_await std::move(removing);
    m_playlist.leftEngine(id);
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
    step(MpvStep::resumed);
    m_playlist.replace(sources);
    if (m_playlist.isEmpty())
        co_return;
    auto playing = playEntry(std::clamp(initialIndex, 0, m_playlist.size() - 1), position);
    co_await std::move(playing);
}

QCoro::Task<> MpvAudioPlayer::editPlaylist(SerialChain::Step edit)
{
    ensureOpen();
    auto editing = m_edits.run(std::move(edit));
    co_await std::move(editing);
    // The event goes out once the caller has taken in the edit, never before it resumes.
    QTimer::singleShot(0, this, [this] { publishChanges(true); });
}

QCoro::Task<> MpvAudioPlayer::insertSources(int index, QList<AudioSource> sources)
{
    return editPlaylist([this, index, sources]() -> QCoro::Task<> {
        if (index < 0 || index > m_playlist.size())
            throw AudioPlayerError("insert position out of range");
        m_playlist.insert(index, sources);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
}

QCoro::Task<> MpvAudioPlayer::moveSource(int from, int to)
{
    return editPlaylist([this, from, to]() -> QCoro::Task<> {
        const int n = m_playlist.size();
        if (from < 0 || from >= n || to < 0 || to >= n)
            throw AudioPlayerError("move out of range");
        if (from == to)
            co_return;
        m_playlist.move(from, to);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
}

QCoro::Task<> MpvAudioPlayer::removeSource(int index)
{
    return editPlaylist([this, index]() -> QCoro::Task<> {
        if (index < 0 || index >= m_playlist.size())
            throw AudioPlayerError("remove out of range");
        // The entry that plays goes from mpv too, which moves on to what follows it there.
        if (const qint64 id = m_playlist.at(index).engineId) {
            auto dropping = dropFromEngine(id);
            co_await std::move(dropping);
        }
        m_playlist.removeAt(index);
        auto fitting = fitWindow();
        co_await std::move(fitting);
    });
}

QCoro::Task<> MpvAudioPlayer::removeAllBut(int index)
{
    return editPlaylist([this, index]() -> QCoro::Task<> {
        if (index < 0 || index >= m_playlist.size())
            throw AudioPlayerError("remove out of range");
        const qint64 keptId = m_playlist.at(index).engineId;
        m_playlist.keepOnly(index);
        // mpv holds two entries at most: whatever is not the kept one goes from it.
        const QList<qint64> held = m_playlist.engineIds();
        for (const qint64 id : held) {
            if (id == keptId)
                continue;
            auto dropping = dropFromEngine(id);
            co_await std::move(dropping);
        }
    });
}

QCoro::Task<> MpvAudioPlayer::clearSources()
{
    m_restarting.reset();
    m_endAfterLog.reset();
    auto clearing = m_edits.run([this]() -> QCoro::Task<> {
        // "stop" clears the whole playlist; "playlist-clear" would keep the playing entry.
        auto pending = callv(QStringLiteral("stop"));
        co_await std::move(pending);
        step(MpvStep::resumed);
        m_playlist.clear();
    });
    co_await std::move(clearing);
    auto pausing = pause();
    co_await std::move(pausing);
}
