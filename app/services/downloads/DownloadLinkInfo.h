#pragma once

#include <QString>

// What a pasted link points at. `kind`: "track", "album", "playlist", "video" or "unknown".
struct DownloadLinkInfo {
    bool isCollection = false;
    QString kind = QStringLiteral("unknown");

    bool operator==(const DownloadLinkInfo&) const = default;
};
