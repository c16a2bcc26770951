/*
 * Names the download kinds and guesses from a link whether the quota counts it as a track or a
 * collection. The guess looks at the lowercased host, the lowercased path segments and, for video
 * links, the query. An invalid link or an unrecognised host counts as a track.
 */
#include "models/account/DownloadKind.h"

#include <QUrl>
#include <QUrlQuery>

QString downloadKindName(DownloadKind kind)
{
    // Any value other than collection maps to "track".
    return kind == DownloadKind::collection ? QStringLiteral("collection") : QStringLiteral("track");
}

QString downloadKindText(DownloadKind kind)
{
    return QStringLiteral("DownloadKind.") + downloadKindName(kind);
}

DownloadKind classifyDownloadUrl(const QString& link)
{
    // Parsed in strict mode after trimming; a link the strict parser rejects counts as a track.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return DownloadKind::track;
    const QString host = url.host().toLower();
    QStringList segments;
    for (const QString& s : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(s.toLower());

    // A substring match on the host, so open.spotify.com matches; a path /album/x gives
    // collection, /track/x gives track.
    if (host.contains(QLatin1String("spotify"))) {
        for (const QString& s : segments) {
            if (s == QLatin1String("album") || s == QLatin1String("playlist") || s == QLatin1String("artist")
                || s == QLatin1String("show"))
                return DownloadKind::collection;
        }
        return DownloadKind::track;
    }
    if (host.contains(QLatin1String("youtube")) || host.contains(QLatin1String("youtu.be"))) {
        for (const QString& s : segments) {
            if (s == QLatin1String("playlist") || s == QLatin1String("channel"))
                return DownloadKind::collection;
        }
        // A first segment such as @name is a channel handle page, so youtube.com/@name/videos
        // counts as a collection.
        if (!segments.isEmpty() && segments.first().startsWith(QLatin1Char('@')))
            return DownloadKind::collection;
        const QUrlQuery query(url);
        // A list without a video id is a playlist; watch?v=a&list=b is one video inside a list and
        // stays a track.
        if (query.hasQueryItem(QStringLiteral("list")) && !query.hasQueryItem(QStringLiteral("v")))
            return DownloadKind::collection;
        return DownloadKind::track;
    }
    return DownloadKind::track;
}
