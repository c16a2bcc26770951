/*
 * Turns a Spotify embed page into tracks. entityOfEmbedPage takes the JSON of the page's first
 * "__NEXT_DATA__" script and walks down to the entity. tracksOfEntity reads that entity either as
 * one track or as a list of at most 100. Every text field goes through trimmedText and every
 * duration through JsonRead::truncatedNumber, so a field of the wrong JSON type ends up empty or
 * absent instead of failing.
 */
#include "services/downloads/SongDownloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "models/json/JsonRead.h"

// The Spotify side of the engine: embed pages and their entities, read without the network.

namespace {

// Strings come back trimmed. A number becomes Qt's shortest text for it (3.0 gives "3"), and a
// bool becomes "true" or "false". Objects, arrays and null give an empty string, which the callers
// treat as a missing field.
QString trimmedText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble()).trimmed();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

std::optional<qint64> durationOf(const QJsonValue& value)
{
    return JsonRead::truncatedNumber(value);
}

} // namespace

// The page is decoded as UTF-8. The lazy capture stops at the first "</script>", and
// DotMatchesEverything lets the JSON run over several lines.
std::optional<QJsonObject> SongDownloader::entityOfEmbedPage(const QByteArray& page)
{
    static const QRegularExpression script(
        QStringLiteral(R"(<script id="__NEXT_DATA__" type="application/json">(.*?)</script>)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = script.match(QString::fromUtf8(page));
    if (!match.hasMatch())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Each of the five keys must lead to an object. A missing key, or a value that is not an
    // object, at any step yields none.
    QJsonValue step = document.object();
    for (const char* key : {"props", "pageProps", "state", "data", "entity"}) {
        step = step.toObject().value(QLatin1String(key));
        if (!step.isObject())
            return std::nullopt;
    }
    return step.toObject();
}

QList<DownloadTrack> SongDownloader::tracksOfEntity(const QJsonObject& entity, const QString& kind, const QString& id)
{
    QList<DownloadTrack> tracks;
    // A single track falls back from "name" to "title". Its artists are the objects in "artists"
    // with a non-empty name, joined with ", ", so "A" and "B" give "A, B".
    if (kind == QLatin1String("track")) {
        DownloadTrack track;
        track.title = trimmedText(entity.value(QStringLiteral("name")));
        if (track.title.isEmpty())
            track.title = trimmedText(entity.value(QStringLiteral("title")));
        QStringList artists;
        for (const QJsonValue& artist : entity.value(QStringLiteral("artists")).toArray()) {
            if (!artist.isObject())
                continue;
            const QString name = trimmedText(artist.toObject().value(QStringLiteral("name")));
            if (!name.isEmpty())
                artists.append(name);
        }
        track.artist = artists.join(QStringLiteral(", "));
        track.durationMs = durationOf(entity.value(QStringLiteral("duration")));
        track.spotifyId = id;
        tracks.append(track);
        return tracks;
    }
    static const QRegularExpression uri(QStringLiteral("spotify:track:([A-Za-z0-9]{22})"));
    // Counts every object entry, including ones later dropped for an empty title. The 101st object
    // meets 100 >= 100 and stops the loop, so at most 100 entries are read.
    int taken = 0;
    for (const QJsonValue& value : entity.value(QStringLiteral("trackList")).toArray()) {
        if (!value.isObject())
            continue;
        if (taken++ >= 100)
            break;
        const QJsonObject entry = value.toObject();
        DownloadTrack track;
        track.title = trimmedText(entry.value(QStringLiteral("title")));
        track.artist = trimmedText(entry.value(QStringLiteral("subtitle")));
        track.durationMs = durationOf(entry.value(QStringLiteral("duration")));
        // The pattern is unanchored, so it finds the id anywhere in the uri. Without a match,
        // spotifyId stays empty.
        const QRegularExpressionMatch match = uri.match(trimmedText(entry.value(QStringLiteral("uri"))));
        if (match.hasMatch())
            track.spotifyId = match.captured(1);
        // Untitled entries are skipped but still count towards the cap of 100.
        if (!track.title.isEmpty())
            tracks.append(track);
    }
    return tracks;
}
