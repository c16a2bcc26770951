#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>

#include "models/library/Song.h"
#include "services/store/SettingsService.h"

class QWidget;

// What the like and add-to-playlist buttons of the player's views do.
namespace SongActions {

// Likes or unlikes `song`; a remote song's record is stored before it is liked (unliking stores
// nothing). Store failures reach the caller.
void toggleLike(const SettingsService& settings, const Song& song, bool liked);
// Stores a remote song's record, then opens the playlist picker while `context` is shown.
QCoro::Task<> addToPlaylist(QWidget* context, SettingsService settings, Song song);

} // namespace SongActions
