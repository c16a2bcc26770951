/*
 * Finds the id the active library uses for a playing song, and applies like and add-to-playlist
 * actions under that id. A remote song keeps its own id. A file is matched first by id and then by
 * normalised path, and recordedId adds a record when neither match succeeds.
 */
#include "widgets/player/SongActions.h"

#include "widgets/kit/pages/PageGuard.h"
#include "widgets/library/PlaylistPicker.h"

namespace SongActions {

std::optional<QString> libraryId(const SettingsService& settings, const Song& song)
{
    if (song.isRemote())
        return song.id;
    const QList<LocalSong> songs = settings.records().getRawLocalSongs();
    for (const LocalSong& local : songs) {
        if (local.id == song.id)
            return local.id;
    }
    // Matching by path finds a file this library recorded under a different id; both paths are
    // normalised before they are compared.
    const QString file = LibraryRecords::normPath(song.streamUrl);
    for (const LocalSong& local : songs) {
        if (LibraryRecords::normPath(local.path) == file)
            return local.id;
    }
    return std::nullopt;
}

bool isLiked(const QSet<QString>& liked, const std::optional<QString>& libraryId, const Song& song)
{
    // A song with no library record is looked up under its own id.
    return liked.contains(libraryId.value_or(song.id));
}

namespace {

// The id of `song` in the active library, recording a file it does not know yet.
QString recordedId(const SettingsService& settings, const Song& song)
{
    if (const std::optional<QString> id = libraryId(settings, song))
        return *id;
    settings.records().addLocalSong(LocalSong{song.id, song.title, song.artist, song.album, song.streamUrl});
    return song.id;
}

} // namespace

void toggleLike(const SettingsService& settings, const Song& song, bool liked)
{
    if (!liked && song.isRemote())
        settings.collections().saveStreamedMeta(song);
    // Unliking never adds a record; it uses the found id or the song's own id. Liking goes through
    // recordedId.
    const QString id = liked ? libraryId(settings, song).value_or(song.id) : recordedId(settings, song);
    settings.collections().setFavorite(id, !liked);
}

QCoro::Task<> addToPlaylist(QWidget* context, SettingsService settings, Song song)
{
    PageGuard guard(context);
    if (song.isRemote())
        settings.collections().saveStreamedMeta(song);
    const QString id = recordedId(settings, song);
    // The store writes happen first, and the picker opens only if the guard still holds
    // afterwards.
    if (!guard)
        co_return;
    auto picking = showAddToPlaylistSheet(context, settings, id);
    co_await std::move(picking);
}

} // namespace SongActions
