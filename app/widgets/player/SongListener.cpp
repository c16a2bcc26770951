/*
 * Calls the builder once at construction with the current song. After that, it calls the builder
 * on a change signal only when the song's id differs from the last id seen, and counts each call.
 */
#include "widgets/player/SongListener.h"

#include "services/playback/PlayerService.h"

SongListener::SongListener(PlayerService* player, Builder builder, QObject* parent)
    : QObject(parent), m_player(player), m_builder(std::move(builder))
{
    const std::optional<Song> song = player ? player->currentSong() : std::nullopt;
    m_id = song ? std::optional<QString>(song->id) : std::nullopt;
    ++m_builds;
    m_builder(song);
    if (player)
        connect(player, &PlayerService::changed, this, &SongListener::check);
}

void SongListener::check()
{
    // m_player is a QPointer, so it reads null once the service is destroyed, and later signals do
    // nothing.
    if (!m_player)
        return;
    const std::optional<Song>& song = m_player->currentSong();
    const std::optional<QString> id = song ? std::optional<QString>(song->id) : std::nullopt;
    if (id == m_id)
        return;
    m_id = id;
    ++m_builds;
    m_builder(song);
}
