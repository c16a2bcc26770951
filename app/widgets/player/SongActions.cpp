#include "widgets/player/SongActions.h"

#include "widgets/kit/pages/PageGuard.h"
#include "widgets/library/PlaylistPicker.h"

namespace SongActions {

void toggleLike(const SettingsService& settings, const Song& song, bool liked)
{
    if (!liked && song.isRemote())
        settings.saveStreamedMeta(song);
    settings.setFavorite(song.id, !liked);
}

QCoro::Task<> addToPlaylist(QWidget* context, SettingsService settings, Song song)
{
    PageGuard guard(context);
    if (song.isRemote())
        settings.saveStreamedMeta(song);
    if (!guard)
        co_return;
    auto picking = showAddToPlaylistSheet(context, settings, song.id);
    co_await std::move(picking);
}

} // namespace SongActions
