#pragma once

#include <QObject>
#include <functional>

#include "services/common/Completion.h"

class SettingsService;

// The song list of a large library (megabytes of stored text) is read on a worker, so that no
// frame waits for it; a small one is read where it is asked for, as before. "Ready" means that
// getRawLocalSongs and getLocalSongsUnique answer at once.
namespace SongListReading {

bool ready(const SettingsService& settings);
// Makes the lists ready; completes on the UI thread once they are (never, when the store goes first).
Completion prepare(const SettingsService& settings);
// Resolved at once when ready(); else once the lists are prepared, in an event-loop turn of its
// own: the pages and scans that waited for a large list go on one a turn, with frames between.
Completion preparedInTurn(const SettingsService& settings);
// ready(), and when not, prepares the lists and calls `then` in its turn (see preparedInTurn),
// while `context` lives.
bool readyOr(const SettingsService& settings, QObject* context, std::function<void()> then);

} // namespace SongListReading
