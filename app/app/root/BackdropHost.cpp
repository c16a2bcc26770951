/*
 * Lays an AppBackdrop over the whole widget with the content set on it, and keeps the player's
 * current song id. setPlayer moves the connection and syncs the id and song at once; onPlayer
 * compares ids on each change signal and counts a redraw only when the id changes.
 */
#include "app/root/BackdropHost.h"

#include <QVBoxLayout>

#include "services/playback/PlayerService.h"
#include "widgets/backdrop/AppBackdrop.h"

namespace {

// Returns none when there is no player or no current song, so those two cases compare equal.
std::optional<QString> currentId(const PlayerService* player)
{
    if (!player || !player->currentSong())
        return std::nullopt;
    return player->currentSong()->id;
}

} // namespace

BackdropHost::BackdropHost(PerformanceService& performance, QWidget* parent)
    : QWidget(parent), m_backdrop(new AppBackdrop(performance, this))
{
    setObjectName(QStringLiteral("backdropHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backdrop);
}

void BackdropHost::setContent(QWidget* content)
{
    m_backdrop->setContent(content);
}

void BackdropHost::setPlayer(PlayerService* player)
{
    // Drops every connection from the old player to this widget, so the replaced player no longer
    // reaches onPlayer.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    m_songId = currentId(player);
    m_backdrop->setSong(player ? player->currentSong() : std::nullopt);
    if (player)
        connect(player, &PlayerService::changed, this, &BackdropHost::onPlayer);
}

void BackdropHost::onPlayer()
{
    const std::optional<QString> id = currentId(m_player);
    // Changes that keep the same id end here; going from a song to none still counts.
    if (id == m_songId)
        return;
    m_songId = id;
    ++m_redraws;
    m_backdrop->setSong(m_player ? m_player->currentSong() : std::nullopt);
}
