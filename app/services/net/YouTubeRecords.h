#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

#include "models/json/JsonText.h"

// A video as the YouTube client reports it. The thumbnails are built from the id on the image
// host.
struct YouTubeVideo {
    QString id; // always 11 characters of [A-Za-z0-9_-]
    QString title;
    QString author; // the channel name
    std::optional<qint64> durationMs;
    QString maxResThumbnail;
    QString highResThumbnail;
    QString mediumResThumbnail;
};

struct YouTubePlaylist {
    QString id;
    QString title;
};

// One audio-only stream of a video's manifest.
struct YouTubeAudioStream {
    QString url;        // http or https
    qint64 size = 0;    // bytes, > 0
    QString container;  // "mp4", "webm", ...
    qint64 bitrate = 0; // bits per second
};

// How the manifest request presents itself: the JSON payload ({"context": {"client": {...}}},
// to which the client adds the video), the player endpoint and extra headers.
struct PlayerClientIdentity {
    QString clientName; // the payload's "clientName"
    nlohmann::ordered_json payload;
    QUrl endpoint;
    QList<std::pair<QByteArray, QByteArray>> headers;
};
