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
    // Catches only PreferencesError; any other exception leaves the call. Success gives a null
    // pointer.
    try {
        write();
    } catch (const PreferencesError&) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// A setting the store refuses stays as it was (the player and every control show what a new
// start would), and the error goes on to the caller; shuffle and repeat live in the player and are
// undone there.

QCoro::Task<> PlayerService::setVolume(double volume)
{
    // A refused write throws before the player is touched; the player gets the setting's value
    // read back, not the argument.
    m_volume.write(volume);
    m_handler->setVolume(m_volume.value());
    co_return;
}

double PlayerService::steppedSpeed(double speed)
{
    // Clamps to 0.5–2.0 and rounds to the nearest 0.05: 1.23 gives 24.6, rounded to 25, so 1.25;
    // 3.0 gives 2.0.
    return std::round(std::clamp(speed, 0.5, 2.0) * 20.0) / 20.0;
}

QCoro::Task<> PlayerService::setSpeed(double speed)
{
    m_speed.write(steppedSpeed(speed));
    auto setting = m_handler->setPlaybackSpeed(m_speed.value());
    co_await std::move(setting);
}

QCoro::Task<> PlayerService::setFadeSeconds(int seconds)
{
    m_fadeSeconds.write(seconds);
    m_handler->setCrossfade(std::chrono::seconds(m_fadeSeconds.value()));
    co_return;
}

QCoro::Task<> PlayerService::setShuffle(bool on)
{
    // The mode before the change is captured for the undo.
    const bool before = m_handler->shuffle();
    auto storing = storeMode(
        [this, on] { return m_handler->setShuffle(on); }, [this, before] { return m_handler->setShuffle(before); });
    co_await std::move(storing);
}

QCoro::Task<> PlayerService::cycleRepeat()
{
    const PlayRepeat current = m_handler->repeat();
    // Repeat cycles off, all, one, then back to off.
    const PlayRepeat next = current == PlayRepeat::off ? PlayRepeat::all
        : current == PlayRepeat::all                   ? PlayRepeat::one
                                                       : PlayRepeat::off;
    auto storing = storeMode(
        [this, next] { return m_handler->setRepeat(next); }, [this, current] { return m_handler->setRepeat(current); });
    co_await std::move(storing);
}

// The player changes first, then both modes are saved; only a PreferencesError undoes the player
// change, notifies and is rethrown, while other errors from the save leave without an undo.
QCoro::Task<> PlayerService::storeMode(std::function<QCoro::Task<>()> set, std::function<QCoro::Task<>()> undo)
{
    QPointer<PlayerService> self(this);
    auto setting = set();
    co_await std::move(setting);
    // A service gone during the await stores nothing.
    if (!self)
        co_return;
    const std::exception_ptr failed = failedWrite([&] { saveModes(); });
    if (!failed)
        co_return;
    auto undoing = undo();
    co_await std::move(undoing);
    if (self)
        notify();
    std::rethrow_exception(failed);
}

void PlayerService::saveModes()
{
    // Repeat is stored as its enum's integer, which restoreModes accepts only from 0 to 2.
    m_settings.store().set(PrefKeys::playShuffle, m_handler->shuffle());
    m_settings.store().set(PrefKeys::playRepeat, qint64(m_handler->repeat()));
}

QCoro::Task<> PlayerService::setNormalize(bool on)
{
    // The write comes first, so a refused write throws before anything is applied; setSmartQueue
    // works the same way.
    m_normalize.write(on);
    auto applying = applyNormalize();
    co_await std::move(applying);
}

QCoro::Task<> PlayerService::setSmartQueue(bool on)
{
    m_smartQueue.write(on);
    auto extending = extendSmartQueue();
    co_await std::move(extending);
}

// A failing read is noted and an absent key does nothing; either way the player keeps its volume.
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
    m_volume.show(*stored);
    m_handler->setVolume(m_volume.value());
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
    // Shuffle is only switched on here; a stored false leaves the player's shuffle as it is.
    if (m_settings.store().get(PrefKeys::playShuffle)) {
        auto setting = m_handler->setShuffle(true);
        co_await std::move(setting);
        if (!self)
            co_return;
    }
    std::optional<double> speed = m_settings.store().find(PrefKeys::playSpeed);
    // Without a playSpeed value, a playSpeedWhole value is converted and constrained by the
    // playSpeed key.
    if (!speed) {
        if (const auto whole = m_settings.store().find(PrefKeys::playSpeedWhole))
            speed = PrefKeys::playSpeed.constrain(double(*whole));
    }
    if (speed) {
        m_speed.show(*speed);
        auto setting = m_handler->setPlaybackSpeed(m_speed.value());
        co_await std::move(setting);
        if (!self)
            co_return;
    }
    // Normalisation is applied once the modes are restored, without being awaited.
    notify();
    Guard::start(applyNormalize());
}
