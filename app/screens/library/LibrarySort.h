#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "models/library/LocalSong.h"

// The order of the Library tab's song list; the index is what "library_sort" stores.
enum class LibrarySort { added = 0, title = 1, artist = 2, album = 3, plays = 4 };

inline constexpr int librarySortCount = 5;

// The order at a stored position ("library_sort"); a position that is not an order is `added`.
LibrarySort librarySortAt(qint64 position);
// "added", "title", ... as in the labels' keys ("sort_" + name).
QString librarySortName(LibrarySort sort);

// The songs whose "title artist album", lower-cased, holds every white-space separated token of
// the lower-cased query, in the given order. Texts compare by code units after lower-casing,
// never by locale rules. `added` is the stored order reversed; `plays` puts the most played
// first and, among equal counts, the later stored song first. Changes neither input.
QList<LocalSong> filterAndSortSongs(
    const QList<LocalSong>& songs, const QHash<QString, qint64>& playCounts, const QString& query, LibrarySort sort);
