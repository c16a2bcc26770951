/*
 * A plain track record; a song counts as remote when its stream URL contains "://".
 */
#pragma once

#include <QString>
#include <optional>

// The playable track record.
struct Song {
    QString id, title, artist, album;
    qint64 duration = 0; // ms
    std::optional<QString> coverUrl;
    QString streamUrl, downloadUrl;

    bool isRemote() const { return streamUrl.contains(QStringLiteral("://")); }
};
