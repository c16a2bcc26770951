#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// What the media session shows of one queue entry.
struct MediaItem {
    QString id;
    QString title;
    QString album;
    QString artist;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QUrl> artUri;
    bool playable = true;

    bool operator==(const MediaItem&) const = default;
};
