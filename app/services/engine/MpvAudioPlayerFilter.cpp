// The audio-filter chain: set as asked, refused before mpv sees it when it cannot be built, and
// dropped when mpv could not build it, with the entry it stopped started again.
#include "services/engine/MpvAudioPlayer.h"

#include <QPointer>

#include "services/common/Guard.h"
#include "services/engine/AudioFilterCheck.h"
#include "services/engine/MpvFilter.h"

using std::chrono::microseconds;

QCoro::Task<> MpvAudioPlayer::setEqualizer(bool enabled, QList<double> gains)
{
    auto setting = setAudioFilter(mpvFilter(enabled, gains));
    co_await std::move(setting);
}

QCoro::Task<> MpvAudioPlayer::setAudioFilter(QString filter)
{
    if (m_filterChain.refusedBefore(filter))
        co_return;
    if (const auto why = filter.isEmpty() ? std::nullopt : AudioFilterCheck::refusal(filter)) {
        // Never handed to mpv; the chain in force before goes too, as the equalizer changed.
        m_filterChain.refuse(filter);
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
    m_filterChain.set(filter, m_timePos);
    auto setting = setEngineOption(QByteArrayLiteral("af"), filter);
    co_await std::move(setting);
}

void MpvAudioPlayer::refuseFilter(const QString& text)
{
    if (!m_filterChain.refuseInForce())
        return;
    // mpv keeps a chain it could not build and then has no sound to play: an entry loading now
    // ends without starting, and one playing runs out at once. The chain goes; the entry
    // loading starts again, the one playing goes on from where it was.
    QPointer<MpvAudioPlayer> self(this);
    if ((m_phase == MpvPhase::loading || m_endAfterLog) && m_currentId) {
        m_endAfterLog.reset();
        m_restarting = m_currentId;
        Guard::start(dropRefusedFilter(std::nullopt));
        Guard::start(restartEntry(*m_currentId));
    } else {
        const bool playing = m_phase != MpvPhase::idle && m_phase != MpvPhase::halted;
        Guard::start(dropRefusedFilter(playing ? std::optional<double>(m_filterChain.changedAt()) : std::nullopt));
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
        const int index = m_playlist.placeInEngine(entryId);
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
