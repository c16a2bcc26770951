// The search's readers of YouTube videos and of the Spotify Web API's answer; no network here.
#include <QJsonArray>
#include <QRegularExpression>

#include "models/json/JsonRead.h"
#include "services/net/HttpFetch.h"
#include "services/search/MusicSearch.h"

QString MusicSearch::watchLink(const QString& videoId)
{
    return QStringLiteral("https://www.youtube.com/watch?v=") + videoId;
}

QString MusicSearch::withoutTopic(const QString& channel)
{
    // Strips a trailing "- Topic" with any spaces around the dash, so "Artist - Topic" becomes
    // "Artist"; other names are only trimmed.
    static const QRegularExpression topic(QStringLiteral("\\s*-\\s*Topic$"));
    return QString(channel).remove(topic).trimmed();
}

QList<SearchResult> MusicSearch::apiResults(const QJsonObject& answer)
{
    static const QRegularExpression trackAddress(
        QStringLiteral("^https://open\\.spotify\\.com/track/[A-Za-z0-9]{22}$"));
    static const QRegularExpression trackId(QStringLiteral("^[A-Za-z0-9]{22}$"));
    QList<SearchResult> results;
    // A missing tracks or items member reads as an empty array, so an unexpected answer yields no
    // results rather than an error.
    const QJsonArray items = answer.value(QStringLiteral("tracks")).toObject().value(QStringLiteral("items")).toArray();
    for (const QJsonValue& value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        SearchResult result;
        // An address only when it is a plain track page, else one built from a well-formed id.
        const QJsonValue external =
            item.value(QStringLiteral("external_urls")).toObject().value(QStringLiteral("spotify"));
        const QString id = item.value(QStringLiteral("id")).toString();
        // external_urls.spotify is used only when it is exactly a track page with a 22-character
        // id. Otherwise the link is built from a well-formed id, and an item with neither is
        // skipped.
        if (external.isString() && trackAddress.match(external.toString()).hasMatch())
            result.link = external.toString();
        else if (trackId.match(id).hasMatch())
            result.link = SearchResult::spotifyTrackLink(id);
        else
            continue;
        // toVariant().toString() turns a missing name into an empty string.
        result.title = item.value(QStringLiteral("name")).toVariant().toString();
        QStringList artists;
        for (const QJsonValue& artist : item.value(QStringLiteral("artists")).toArray())
            artists.append(artist.toObject().value(QStringLiteral("name")).toVariant().toString());
        result.artist = artists.join(QStringLiteral(", "));
        result.durationMs = JsonRead::truncatedNumber(item.value(QStringLiteral("duration_ms")));
        const QJsonArray images =
            item.value(QStringLiteral("album")).toObject().value(QStringLiteral("images")).toArray();
        if (!images.isEmpty()) {
            // Takes the album's last image, and only when its URL is a string that HttpFetch
            // accepts as fetchable.
            const QJsonValue url = images.last().toObject().value(QStringLiteral("url"));
            if (url.isString() && HttpFetch::isFetchable(QUrl(url.toString())))
                result.thumbnailUrl = url.toString();
        }
        result.source = SearchSource::spotify;
        results.append(result);
    }
    return results;
}
