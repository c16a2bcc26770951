/*
 * Paints a flat dark fill and counts each repaint request made when the player's current song id
 * changes. Changes that keep the same id are ignored, including the case where there is still no
 * song.
 */
#include "app/BackdropHost.h"

#include <QPainter>

#include "services/playback/PlayerService.h"

namespace {

std::optional<QString> currentId(const PlayerService* player)
{
    // Gives nullopt both when there is no player and when nothing is playing, so those two cases
    // compare equal.
    if (!player || !player->currentSong())
        return std::nullopt;
    return player->currentSong()->id;
}

} // namespace

BackdropHost::BackdropHost(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backdropHost"));
}

void BackdropHost::setPlayer(PlayerService* player)
{
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    // The id of the new player is taken without a redraw, so attaching a player alone leaves the
    // redraw count unchanged.
    m_songId = currentId(player);
    if (player)
        connect(player, &PlayerService::changed, this, &BackdropHost::onPlayer);
}

void BackdropHost::onPlayer()
{
    const std::optional<QString> id = currentId(m_player);
    // Comparing optionals: a move from nullopt to a song id counts as a change, and a move from
    // one nullopt to another does not.
    if (id == m_songId)
        return;
    m_songId = id;
    ++m_redraws;
    update();
}

void BackdropHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x18, 0x18, 0x18));
}
