// The handler's output: volume and speed, the player's events and the sleep at the end of a song.
#include "services/playback/SongAudioHandler.h"

#include <algorithm>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {
constexpr microseconds sleepLead{400000};
} // namespace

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
    const auto previous = m_player->previousStillSounding();
    if (fade > 0 && previous.count() > 0) {
        // The end of the song before still sounds from the output: its fade goes on to its end,
        // never back up (one that played at full level throughout stays there).
        const double left = std::clamp(double(previous.count() / 1000) / double(fade), 0.0, 1.0);
        target = m_fadeFactor < 1.0 ? std::min(m_fadeFactor, left) : 1.0;
    } else if (fade > 0 && !d && p.count() == 0 && m_fadeFactor < 1.0) {
        // Just started after a song that was fading out: whether that one still sounds is not
        // known yet, so its fade holds.
        target = m_fadeFactor;
    } else if (fade > 0 && (!d || 2 * m_crossfade < *d)) {
        const qint64 pMs = p.count() / 1000;
        const double in = pMs < fade ? double(pMs) / double(fade) : 1.0;
        // A song whose length is not known yet (the first moments of every song, while the
        // last of the one before still sounds from the output's buffer) only fades in.
        const qint64 rMs = d ? (*d - p).count() / 1000 : fade;
        target = std::clamp(rMs < fade ? std::min(in, double(rMs) / double(fade)) : in, 0.0, 1.0);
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
    if (failure == PlaybackFailure::source) {
        // The player names the entry it stopped at; a failure of any other is only said.
        if (index && *index >= 0 && *index < m_queue.size())
            passOver(PlayerErrorKind::play, text, m_index);
        else
            reportError(PlayerErrorKind::play, text);
    } else {
        // An output that goes away while a song plays leaves the player halted at that place.
        reportError(
            m_player->position() > microseconds(0) ? PlayerErrorKind::outputLost : PlayerErrorKind::output, text);
    }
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
