// The player service's stored settings and modes: volume, speed, crossfade, shuffle, repeat,
// normalisation and the smart-queue switch.
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/playback/PlayerService.h"

#include <algorithm>
#include <cmath>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/playback/SongAudioHandler.h"

namespace {

// Runs a write to the store and gives the error it raised, so the caller can undo before the
// error goes on (a coroutine cannot await inside a catch).
template <typename Write>
std::exception_ptr failedWrite(Write write)
{
    try {
        write();
    } catch (const PreferencesError&) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// Each setter below that cannot store its value goes back to the stored one (the player and
// every control show what a new start would) and passes the error on to the caller.

QCoro::Task<> PlayerService::setVolume(double volume)
{
    QPointer<PlayerService> self(this);
    const double before = m_volume;
    m_volume = std::clamp(volume, 0.0, 1.0);
    notify();
    m_handler->setVolume(m_volume);
    if (!self)
        co_return;
    const std::exception_ptr failed = failedWrite([&] { m_settings.store().set(PrefKeys::playerVolume, m_volume); });
    if (!failed)
        co_return;
    m_volume = m_settings.store().find(PrefKeys::playerVolume).value_or(before);
    notify();
    m_handler->setVolume(m_volume);
    std::rethrow_exception(failed);
}

double PlayerService::steppedSpeed(double speed)
{
    return std::round(std::clamp(speed, 0.5, 2.0) * 20.0) / 20.0;
}

QCoro::Task<> PlayerService::setSpeed(double speed)
{
    QPointer<PlayerService> self(this);
    const double before = m_speed;
    m_speed = steppedSpeed(speed);
    notify();
    auto setting = m_handler->setPlaybackSpeed(m_speed);
    co_await std::move(setting);
    if (!self)
        co_return;
    const std::exception_ptr failed = failedWrite([&] { m_settings.store().set(PrefKeys::playSpeed, m_speed); });
    if (!failed)
        co_return;
    m_speed = before;
    notify();
    auto undoing = m_handler->setPlaybackSpeed(m_speed);
    co_await std::move(undoing);
    std::rethrow_exception(failed);
}

QCoro::Task<> PlayerService::setFadeSeconds(int seconds)
{
    const int before = m_fadeSeconds;
    m_fadeSeconds = int(PrefKeys::crossfadeSeconds.constrain(seconds));
    if (const std::exception_ptr failed =
            failedWrite([&] { m_settings.store().set(PrefKeys::crossfadeSeconds, m_fadeSeconds); })) {
        m_fadeSeconds = before;
        Q_EMIT fadeSecondsChanged(m_fadeSeconds);
        notify();
        std::rethrow_exception(failed);
    }
    m_handler->setCrossfade(std::chrono::seconds(m_fadeSeconds));
    notify();
    co_return;
}

QCoro::Task<> PlayerService::setShuffle(bool on)
{
    QPointer<PlayerService> self(this);
    const bool before = m_handler->shuffle();
    auto setting = m_handler->setShuffle(on);
    co_await std::move(setting);
    if (!self)
        co_return;
    const std::exception_ptr failed = failedWrite([&] { saveModes(); });
    if (!failed)
        co_return;
    auto undoing = m_handler->setShuffle(before);
    co_await std::move(undoing);
    if (self)
        notify();
    std::rethrow_exception(failed);
}

QCoro::Task<> PlayerService::cycleRepeat()
{
    QPointer<PlayerService> self(this);
    const PlayRepeat current = m_handler->repeat();
    const PlayRepeat next = current == PlayRepeat::off ? PlayRepeat::all
        : current == PlayRepeat::all                   ? PlayRepeat::one
                                                       : PlayRepeat::off;
    auto setting = m_handler->setRepeat(next);
    co_await std::move(setting);
    if (!self)
        co_return;
    const std::exception_ptr failed = failedWrite([&] { saveModes(); });
    if (!failed)
        co_return;
    auto undoing = m_handler->setRepeat(current);
    co_await std::move(undoing);
    if (self)
        notify();
    std::rethrow_exception(failed);
}

void PlayerService::saveModes()
{
    m_settings.store().set(PrefKeys::playShuffle, m_handler->shuffle());
    m_settings.store().set(PrefKeys::playRepeat, qint64(m_handler->repeat()));
}

QCoro::Task<> PlayerService::setNormalize(bool on)
{
    if (const std::exception_ptr failed = failedWrite([&] { m_settings.store().set(PrefKeys::normalizeVolume, on); })) {
        // Told again, so a switch that shows the asked value goes back.
        Q_EMIT normalizeChanged(m_normalize);
        notify();
        std::rethrow_exception(failed);
    }
    m_normalize = on;
    notify();
    auto applying = applyNormalize();
    co_await std::move(applying);
}

QCoro::Task<> PlayerService::setSmartQueue(bool on)
{
    if (const std::exception_ptr failed = failedWrite([&] { m_settings.store().set(PrefKeys::smartQueue, on); })) {
        Q_EMIT smartQueueChanged(m_smartQueue);
        notify();
        std::rethrow_exception(failed);
    }
    m_smartQueue = on;
    notify();
    auto extending = extendSmartQueue();
    co_await std::move(extending);
}

void PlayerService::restoreVolume()
{
    std::optional<double> stored;
    try {
        stored = m_settings.store().find(PrefKeys::playerVolume);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable volume leaves the one the player has");
    }
    if (!stored)
        return;
    m_volume = std::clamp(*stored, 0.0, 1.0);
    m_handler->setVolume(m_volume);
    notify();
}

QCoro::Task<> PlayerService::restoreModes()
{
    QPointer<PlayerService> self(this);
    if (const auto repeatIndex = m_settings.store().find(PrefKeys::playRepeat);
        repeatIndex && *repeatIndex >= 0 && *repeatIndex <= 2) {
        auto setting = m_handler->setRepeat(PlayRepeat(*repeatIndex));
        co_await std::move(setting);
        if (!self)
            co_return;
    }
    if (m_settings.store().get(PrefKeys::playShuffle)) {
        auto setting = m_handler->setShuffle(true);
        co_await std::move(setting);
        if (!self)
            co_return;
    }
    m_smartQueue = m_settings.store().get(PrefKeys::smartQueue);
    m_normalize = m_settings.store().get(PrefKeys::normalizeVolume);
    std::optional<double> speed = m_settings.store().find(PrefKeys::playSpeed);
    if (!speed) {
        if (const auto whole = m_settings.store().find(PrefKeys::playSpeedWhole))
            speed = PrefKeys::playSpeed.constrain(double(*whole));
    }
    if (speed) {
        m_speed = *speed;
        auto setting = m_handler->setPlaybackSpeed(m_speed);
        co_await std::move(setting);
        if (!self)
            co_return;
    }
    notify();
    Guard::start(applyNormalize());
}
