#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "models/library/LocalSong.h"

// One daily mix: up to 25 songs around one or two of the listener's favourite artists.
struct DailyMix {
    static constexpr int songsPerMix = 25;
    static constexpr int maxMixes = 3;

    int number = 0;      // 1-based position in the day's list
    QStringList artists; // display names of its artists
    QList<LocalSong> songs;

    // Up to three mixes for `date` (today when invalid) from the listening data: the same
    // data gives the same mixes all day. `history` is newest first.
    static QList<DailyMix> build(const QSet<QString>& favorites, const QStringList& history,
        const QList<LocalSong>& library, const QHash<QString, qint64>& playCounts, QDate date = QDate());
};
