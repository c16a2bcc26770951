#pragma once

#include <QString>
#include <optional>

#include "services/search/SearchSource.h"

// One song the search found; `link` is what the downloader is handed.
struct SearchResult {
    QString title;
    QString artist; // may be empty
    std::optional<qint64> durationMs;
    std::optional<QString> thumbnailUrl;
    QString link;
    SearchSource source = SearchSource::youtube;

    bool operator==(const SearchResult&) const = default;

    // The public address of a Spotify track, whatever host the requests went to.
    static QString spotifyTrackLink(const QString& trackId)
    {
        return QStringLiteral("https://open.spotify.com/track/") + trackId;
    }
};
