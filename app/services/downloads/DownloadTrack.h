#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// One track to download, from a Spotify or YouTube link.
struct DownloadTrack {
    QString title;
    QString artist; // one name, or several joined with ", "; may be empty
    std::optional<qint64> durationMs;
    std::optional<QString> videoId;   // set for tracks of YouTube links
    QStringList coverUrls;            // candidate covers, best first; empty for Spotify tracks
    std::optional<QString> spotifyId; // the 22-character track id

    // "artist - title", or the title alone without an artist: names the downloaded file.
    QString label() const { return artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title; }

    bool operator==(const DownloadTrack&) const = default;
};
