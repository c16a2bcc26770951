/*
 * Keeps the desktop host in step with the settings switches and the player over a WindowChannel,
 * and carries the host's hidden-window and media events back to the player. init installs the call
 * handler, sends the starting state in a fixed order, then syncs and announces. The setters write
 * the stored setting, announce and send. sync runs on each player progress until dispose cuts the
 * handler and the connection.
 */
#include "services/desktop/DesktopIntegration.h"

#include <QElapsedTimer>

#include "models/library/Song.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/WindowChannel.h"
#include "services/playback/PlayerService.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

using tavix::channel::Value;
namespace window = tavix::window;

namespace {

// The process's own start of time: stamps compared across owners must share it.
DesktopIntegration::Micros steadyNow()
{
    // The clock is started on the first call and shared by every later caller, so steady stamps
    // from different owners can be compared.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return DesktopIntegration::Micros(clock.nsecsElapsed() / 1000);
}

DesktopIntegration::Micros wallNow()
{
    return std::chrono::duration_cast<DesktopIntegration::Micros>(std::chrono::system_clock::now().time_since_epoch());
}

// An already finished task, returned by the handler once the integration is gone, so the channel
// always gets a task to await.
QCoro::Task<> nothing()
{
    co_return;
}

// Sends a call and waits for it; every failure is swallowed.
template <class Method>
QCoro::Task<std::optional<typename Method::Reply>> quietly(WindowChannel& channel, Method method)
{
    // The call is made inside the try, so both a failure to send and a failed reply become
    // nullopt.
    try {
        auto call = channel.call(std::move(method));
        typename Method::Reply reply = co_await std::move(call);
        co_return reply;
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "no host, an older host or a refusal: the feature is simply absent");
        co_return std::nullopt;
    }
}

} // namespace

DesktopIntegration::DesktopIntegration(WindowChannel& channel, PlayerService* player, PerformanceService& performance,
    PreferencesStore& store, CoverArt& covers, Clocks clocks, QObject* parent)
    : QObject(parent), m_channel(channel), m_player(player), m_performance(performance), m_covers(covers),
      m_clocks(std::move(clocks)), m_closeToTray(store, PrefKeys::closeToTray), m_mediaKeys(store, PrefKeys::mediaKeys),
      m_discordPresence(store, PrefKeys::discordPresence), m_discordSongOnly(store, PrefKeys::discordSongOnly),
      m_globalHotkeys(store, PrefKeys::globalHotkeys)
{
    // Clocks left empty fall back to the real ones, while tests can inject both.
    if (!m_clocks.steady)
        m_clocks.steady = steadyNow;
    if (!m_clocks.wall)
        m_clocks.wall = wallNow;
    m_createdAt = m_clocks.wall();
}

DesktopIntegration::~DesktopIntegration()
{
    dispose();
}

QCoro::Task<> DesktopIntegration::init()
{
    QPointer<DesktopIntegration> self(this);
    // The handler holds only a QPointer. A call arriving after destruction or dispose finishes at
    // once without touching the object.
    m_channel.setCallHandler([self](QString method, Value argument) {
        if (!self || self->m_disposed)
            return nothing();
        return self->onCall(std::move(method), std::move(argument));
    });
    if (m_player)
        m_progress = connect(m_player, &PlayerService::progress, this, &DesktopIntegration::sync);

    // Each await can outlive the object or follow dispose, so every later step first checks self
    // and m_disposed. The order is: native limits, tray, media keys, hotkeys, and only then the
    // first sync and announce.
    auto limits = m_performance.applyNative();
    co_await std::move(limits);
    if (!self || m_disposed)
        co_return;
    auto tray = sendCloseToTray();
    co_await std::move(tray);
    if (!self || m_disposed)
        co_return;
    auto keys = quietly(m_channel, window::SetMediaKeys{.enabled = m_mediaKeys.value()});
    co_await std::move(keys);
    if (!self || m_disposed)
        co_return;
    auto hotkeys = sendHotkeys();
    co_await std::move(hotkeys);
    if (!self || m_disposed)
        co_return;
    sync();
    announce();
}

void DesktopIntegration::announce()
{
    // Emits a value's signal only if it differs from what was last told. m_announced starts at the
    // defaults, so the first announce reports only values that differ from them. changed() is
    // emitted every time.
    auto tell = [this](auto& told, auto now, auto signal) {
        if (told == now)
            return;
        told = now;
        Q_EMIT(this->*signal)(now);
    };
    tell(m_announced.closeToTray, closeToTray(), &DesktopIntegration::closeToTrayChanged);
    tell(m_announced.mediaKeys, mediaKeys(), &DesktopIntegration::mediaKeysChanged);
    tell(m_announced.discordPresence, discordPresence(), &DesktopIntegration::discordPresenceChanged);
    tell(m_announced.discordSongOnly, discordSongOnly(), &DesktopIntegration::discordSongOnlyChanged);
    tell(m_announced.globalHotkeys, globalHotkeys(), &DesktopIntegration::globalHotkeysChanged);
    tell(m_announced.hotkeyFailures, m_hotkeyFailures, &DesktopIntegration::hotkeyFailuresChanged);
    Q_EMIT changed();
}

QCoro::Task<> DesktopIntegration::setCloseToTray(bool on)
{
    // If the store refuses the write, the error leaves here, and neither the announce nor the host
    // call happens.
    m_closeToTray.write(on);
    announce();
    auto send = sendCloseToTray();
    co_await std::move(send);
}

QCoro::Task<> DesktopIntegration::setMediaKeys(bool on)
{
    m_mediaKeys.write(on);
    announce();
    auto send = quietly(m_channel, window::SetMediaKeys{.enabled = on});
    co_await std::move(send);
}

void DesktopIntegration::setDiscord(bool on)
{
    m_discordPresence.write(on);
    // Both Discord switches clear m_presenceKey before announcing and calling syncDiscord.
    m_presenceKey.reset();
    announce();
    syncDiscord();
}

void DesktopIntegration::setDiscordSongOnly(bool on)
{
    m_discordSongOnly.write(on);
    m_presenceKey.reset();
    announce();
    syncDiscord();
}

QCoro::Task<> DesktopIntegration::setGlobalHotkeys(bool on)
{
    QPointer<DesktopIntegration> self(this);
    m_globalHotkeys.write(on);
    // Announcing waits for the host's reply, so the new switch and its refused-hotkey count are
    // reported together.
    auto send = sendHotkeys();
    co_await std::move(send);
    if (self)
        announce();
}

void DesktopIntegration::setLabels(const QMap<QString, QString>& labels)
{
    if (labels == m_labels)
        return;
    m_labels = labels;
    // setLabels is not a coroutine and does not wait for the send. Unchanged labels send nothing.
    Guard::start(sendCloseToTray());
}

QCoro::Task<> DesktopIntegration::setMiniMode(bool on)
{
    if (on == m_miniMode)
        co_return;
    // The state and its signal change before the host answers. A failed host call leaves the app
    // in mini mode anyway.
    m_miniMode = on;
    Q_EMIT miniModeChanged(on);
    auto send = quietly(m_channel, window::SetMiniMode{.enabled = on});
    co_await std::move(send);
}

QCoro::Task<> DesktopIntegration::closeWindow(WindowChannel& channel)
{
    auto send = quietly(channel, window::Close{});
    co_await std::move(send);
}

QCoro::Task<> DesktopIntegration::startDrag(WindowChannel& channel)
{
    auto send = quietly(channel, window::StartDrag{});
    co_await std::move(send);
}

void DesktopIntegration::dispose()
{
    if (m_disposed)
        return;
    // A second dispose, including the one from the destructor, does nothing.
    m_disposed = true;
    // First, so a host event arriving meanwhile finds no handler.
    m_channel.setCallHandler(nullptr);
    disconnect(m_progress);
}

QCoro::Task<> DesktopIntegration::sendCloseToTray()
{
    // A missing label is sent as absent rather than as an empty string.
    const auto label = [this](const QString& key) -> std::optional<std::string> {
        if (!m_labels.contains(key))
            return std::nullopt;
        return m_labels.value(key).toStdString();
    };
    auto send = quietly(m_channel,
        window::SetCloseToTray{.enabled = closeToTray(),
            .show = label(QStringLiteral("show")),
            .prev = label(QStringLiteral("prev")),
            .play = label(QStringLiteral("play")),
            .pause = label(QStringLiteral("pause")),
            .next = label(QStringLiteral("next")),
            .quit = label(QStringLiteral("quit"))});
    co_await std::move(send);
}

QCoro::Task<> DesktopIntegration::sendHotkeys()
{
    QPointer<DesktopIntegration> self(this);
    auto send = quietly(m_channel, window::SetGlobalHotkeys{.enabled = globalHotkeys()});
    const std::optional<int32_t> refused = co_await std::move(send);
    if (!self)
        co_return;
    // The number of hotkeys the system refused; nothing, a failure or an older host count as none.
    m_hotkeyFailures = refused.value_or(0);
}

QCoro::Task<> DesktopIntegration::onCall(QString method, Value argument)
{
    if (method == WindowChannel::nameOf<window::WindowHidden>()) {
        // An argument that does not decode is treated as a default WindowHidden.
        const bool hidden =
            window::decodeArgument<window::WindowHidden>(argument).value_or(window::WindowHidden{}).hidden;
        if (hidden != m_windowHidden) {
            m_windowHidden = hidden;
            Q_EMIT windowHiddenChanged(hidden);
        }
        // The player hears the visibility on every event, even if the stored flag did not change.
        // Memory is released on each hide.
        if (m_player)
            m_player->setWindowVisible(!hidden);
        if (hidden)
            Guard::start(m_performance.releaseMemory());
        co_return;
    }
    // Any other method, and any Media argument that does not decode, is ignored.
    if (method != WindowChannel::nameOf<window::Media>())
        co_return;
    if (const std::optional<window::Media> media = window::decodeArgument<window::Media>(argument)) {
        auto acting = onMedia(QString::fromStdString(media->action));
        co_await std::move(acting);
    }
}

QCoro::Task<> DesktopIntegration::onMedia(QString action)
{
    // The player may go away during the await, so it is held by a QPointer.
    QPointer<PlayerService> player = m_player;
    if (!player)
        co_return;
    std::optional<QCoro::Task<>> work;
    // "play" toggles only when paused and "pause" only when playing, so a repeated key never
    // inverts the state. For example, volume 0.50 becomes 0.55 on volumeUp. Unknown actions do
    // nothing.
    if (action == QLatin1String("prev"))
        work.emplace(player->previous());
    else if (action == QLatin1String("next"))
        work.emplace(player->next());
    else if (action == QLatin1String("toggle") || (action == QLatin1String("play") && !player->playing())
        || (action == QLatin1String("pause") && player->playing()))
        work.emplace(player->togglePlay());
    else if (action == QLatin1String("volumeUp"))
        work.emplace(player->setVolume(player->volume() + volumeStep));
    else if (action == QLatin1String("volumeDown"))
        work.emplace(player->setVolume(player->volume() - volumeStep));
    if (work)
        co_await std::move(*work);
}

bool DesktopIntegration::isCurrent(const QString& songId) const
{
    // False when the player is gone or nothing is playing.
    return m_player && m_player->currentSong() && m_player->currentSong()->id == songId;
}

void DesktopIntegration::sync()
{
    if (m_disposed || !m_player)
        return;
    syncMedia();
    syncDiscord();
    const auto& song = m_player->currentSong();
    QString title;
    // Artist "A" and title "B" give "A - B". An empty artist leaves the title alone, and no song
    // gives an empty title.
    if (song)
        title = song->artist.isEmpty() ? song->title : song->artist + QStringLiteral(" - ") + song->title;
    const bool playing = m_player->playing();
    // The sent values start empty, so the first sync always posts. After that, a post happens only
    // when the playing state or the title changed.
    if (m_sentPlaying == playing && m_sentTitle == title)
        return;
    m_sentPlaying = playing;
    m_sentTitle = title;
    m_channel.post(window::SetPlayback{.playing = playing, .title = title.toStdString()});
}
