// The media overlay and the Discord presence of DesktopIntegration.
#include "services/desktop/DesktopIntegration.h"

#include <cstdlib>

#include "models/library/Song.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/desktop/MediaThumbnail.h"
#include "services/desktop/WindowChannel.h"
#include "services/media/CoverArt.h"
#include "services/playback/PlayerService.h"

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace window = tavix::window;

namespace {

// duration_cast truncates toward zero, so any part of a millisecond is dropped: 1999 microseconds
// gives 1 ms.
qint64 wholeMs(DesktopIntegration::Micros t)
{
    return duration_cast<milliseconds>(t).count();
}

// Absolute difference, so a position that runs ahead of the expected one counts the same as one
// that lags behind it.
DesktopIntegration::Micros distance(DesktopIntegration::Micros a, DesktopIntegration::Micros b)
{
    return a > b ? a - b : b - a;
}

} // namespace

// The overlay is re-sent only when the key changes or when the playing position strays by
// driftLimit or more from where the last send predicts it.
void DesktopIntegration::syncMedia()
{
    WindowChannel& channel = m_channel;
    const auto& current = m_player->currentSong();
    if (!current) {
        // An empty key marks a clear that has already been sent, so repeated calls with no song
        // post one clear. A key that was never set still posts one.
        if (m_mediaKey && m_mediaKey->isEmpty())
            return;
        m_mediaKey = QString();
        m_thumbnailPath.clear();
        channel.post(window::MediaInfo{}); // an empty title clears the controls
        return;
    }
    const Song song = *current;
    const bool playing = m_player->playing();
    const Micros position = m_player->position();
    // For example, song id "abc", playing, with a duration of 215.9 s gives "abc|true|215",
    // because duration_cast to seconds truncates.
    const QString key = song.id + QLatin1Char('|') + (playing ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char('|') + QString::number(duration_cast<seconds>(m_player->duration()).count());
    const Micros now = m_clocks.steady();
    Micros drift{0};
    // Drift is measured only while playing and unchanged: the expected position is the last sent
    // one plus the steady time since the send. If 10 s was sent 3 s ago and the player reports
    // 13.5 s, the drift is 0.5 s. While paused the drift stays 0.
    if (m_mediaSentAt && playing && key == m_mediaKey)
        drift = distance(m_mediaPosition + (now - *m_mediaSentAt), position);
    if (key == m_mediaKey && drift < driftLimit)
        return;
    // The previous key starting with "id|" means the same song. A play, pause or duration change
    // then keeps the picture. A never-set key gives an empty string, so it counts as a new song.
    const bool newSong = !m_mediaKey.value_or(QString()).startsWith(song.id + QLatin1Char('|'));
    m_mediaKey = key;
    m_mediaSentAt = now;
    m_mediaPosition = position;
    // Cleared before sending, so a new song never shows the previous song's picture.
    if (newSong)
        m_thumbnailPath.clear();
    // The media is sent at once without a picture; the load below resends it once the picture is
    // written.
    sendMedia(song, playing, position);
    if (newSong)
        Guard::start(loadMediaThumbnail(song));
}

void DesktopIntegration::sendMedia(const Song& song, bool playing, Micros position)
{
    m_channel.post(window::MediaInfo{.title = song.title.toStdString(),
        .artist = song.artist.toStdString(),
        .album = song.album.toStdString(),
        .playing = playing,
        .positionMs = wholeMs(position),
        .durationMs = wholeMs(m_player->duration()),
        .thumbnail = m_thumbnailPath.toStdString()});
}

// The song is taken by value because the coroutine runs on after the caller returns.
QCoro::Task<> DesktopIntegration::loadMediaThumbnail(Song song)
{
    // The QPointer turns null if this object is destroyed during the await, and it is checked
    // before any member is touched.
    QPointer<DesktopIntegration> self(this);
    try {
        auto loading = m_covers.load(song.streamUrl);
        const std::optional<QByteArray> bytes = co_await std::move(loading);
        // Another song may have started while the cover loaded; then the picture is dropped.
        if (!self || m_disposed || !bytes || bytes->isEmpty() || !isCurrent(song.id))
            co_return;
        const QString path = MediaThumbnail::pathFor(song.id);
        if (!MediaThumbnail::write(path, *bytes))
            co_return;
        // The last written file is remembered so that the previous song's picture is deleted. The
        // same path (the same song again) is kept.
        const std::optional<QString> previous = std::exchange(m_thumbnailFile, path);
        if (previous && *previous != path)
            MediaThumbnail::remove(*previous);
        if (!isCurrent(song.id))
            co_return;
        m_thumbnailPath = path;
        sendMedia(song, m_player->playing(), m_player->position());
    } catch (...) {
        IgnoredError::note(std::current_exception(), "no picture in the overlay");
    }
}

// Posts one of three states: the song while playing, a cleared presence, or an idle presence
// naming the program.
void DesktopIntegration::syncDiscord()
{
    if (m_disposed || !m_player)
        return;
    WindowChannel& channel = m_channel;
    const auto& current = m_player->currentSong();
    if (discordPresence() && current && m_player->playing()) {
        const Micros duration = m_player->duration();
        // The moment the song would have begun. With a wall time of 1,000,000 s and a position of
        // 30 s this is 999,970 s. A seek moves it, which the distance check catches.
        const Micros start = m_clocks.wall() - m_player->position();
        const QString key = current->id + QLatin1Char('|') + QString::number(duration_cast<seconds>(duration).count());
        // With no start sent yet, a one-day distance stands in for the movement.
        const Micros moved = m_presenceStart ? distance(*m_presenceStart, start) : Micros(seconds(86400));
        if (key == m_presenceKey && moved < driftLimit)
            return;
        m_presenceKey = key;
        m_presenceStart = start;
        channel.post(window::Discord{.clientId = discordClientId.toStdString(),
            .title = current->title.toStdString(),
            .artist = (current->artist.isEmpty() ? productName : current->artist).toStdString(),
            .startMs = wholeMs(start),
            .endMs = duration > Micros(0) ? wholeMs(start + duration) : qint64(0)});
        return;
    }
    // Dropped so that the next playing call sends the song presence again.
    m_presenceStart.reset();
    if (!discordPresence() || discordSongOnly()) {
        // An empty key marks a clear that has already been sent.
        if (m_presenceKey && m_presenceKey->isEmpty())
            return;
        m_presenceKey = QString();
        channel.post(window::Discord{}); // an empty client id ends the presence
        return;
    }
    // The idle key includes the current song id, so changing songs while paused updates the shown
    // title.
    const QString key = QStringLiteral("idle|") + (current ? current->id : QString());
    if (key == m_presenceKey)
        return;
    m_presenceKey = key;
    channel.post(window::Discord{.clientId = discordClientId.toStdString(),
        .title = productName.toStdString(),
        .artist = (current ? current->title : productName).toStdString(),
        .startMs = wholeMs(m_createdAt),
        .endMs = 0});
}
