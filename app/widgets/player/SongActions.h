#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

#include "models/library/Song.h"
#include "services/store/SettingsService.h"

class QWidget;

// What the like and add-to-playlist buttons of the player's views do. A like acts on the active
// profile's library: the song that plays may come from another profile's library (the queue
// outlives a switch), whose ids this one does not know.
namespace SongActions {

// The id under which the active profile knows `song`: a remote song's own id; for a file, the
// id of this library's record of it, found by id and else by path; none while this library has
// no record of the file.
std::optional<QString> libraryId(const SettingsService& settings, const Song& song);
// Whether the active profile likes `song`, given its liked set.
bool isLiked(const QSet<QString>& liked, const std::optional<QString>& libraryId, const Song& song);
// Likes or unlikes `song` in the active profile; a remote song's record is stored before it is
// liked, and a file this library has no record of is recorded first (unliking stores nothing).
// Store failures reach the caller.
void toggleLike(const SettingsService& settings, const Song& song, bool liked);
// Stores a remote song's record, then opens the playlist picker while `context` is shown.
QCoro::Task<> addToPlaylist(QWidget* context, SettingsService settings, Song song);

} // namespace SongActions
