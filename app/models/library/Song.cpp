/*
 * Builds songs from three sources: the stored JSON that toJson writes, the music server's list,
 * and a local library record. The stored form is strict about the type of duration. The server
 * form is lenient and runs every address through resolvePeerAddress, so it yields only http(s)
 * addresses or empty strings.
 */
#include "models/library/Song.h"

#include <cmath>

#include "models/json/JsonRead.h"
#include "models/library/LocalSong.h"

namespace {

bool isHttpAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

qint64 serverDuration(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    // The server's duration is in seconds, so 215.4 becomes 215400 ms; anything that is not a
    // number gives 0.
    const double ms = std::round(v.toDouble() * 1000.0); // std::round: halves away from zero
    if (!std::isfinite(ms))
        return 0;
    // Clamping keeps the cast within qint64's range for huge values.
    return static_cast<qint64>(std::clamp(ms, -9.2e18, 9.2e18));
}

// The members both JSON forms read alike.
Song named(const QJsonObject& json)
{
    using namespace JsonRead;
    Song s;
    s.id = anyAsText(json.value(QStringLiteral("id")));
    s.title = text(json, QStringLiteral("title"), kUnknownTitle);
    s.artist = text(json, QStringLiteral("artist"), kUnknownArtist);
    s.album = text(json, QStringLiteral("album"));
    return s;
}

} // namespace

QString Song::resolvePeerAddress(const QString& raw, const QString& baseUrl)
{
    const QString value = raw.trimmed();
    if (value.isEmpty())
        return QString();
    QString resolved;
    if (value.contains(QLatin1String("://")) || baseUrl.isEmpty())
        resolved = value;
    else if (value.startsWith(QLatin1Char('/')))
        resolved = baseUrl + value;
    else
        resolved = baseUrl + QLatin1Char('/') + value;
    // With an empty base a bare path stays unresolved and so comes out as no address.
    return isHttpAddress(resolved) ? resolved : QString();
}

nlohmann::ordered_json Song::toJson() const
{
    return nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("coverUrl"), coverUrl ? nlohmann::ordered_json(*coverUrl) : nlohmann::ordered_json()},
        {QStringLiteral("streamUrl"), streamUrl},
        {QStringLiteral("downloadUrl"), downloadUrl},
    });
}

Song Song::fromStoredJson(const QJsonObject& json)
{
    using namespace JsonRead;
    Song s = named(json);
    const QJsonValue duration = json.value(QStringLiteral("duration"));
    if (!duration.isUndefined() && !duration.isNull() && !duration.isDouble())
        throw JsonFormatError("\"duration\" is not a number");
    // Unlike the server form, the stored duration is already in milliseconds.
    s.duration = truncatedNumber(duration).value_or(0);
    s.coverUrl = optText(json, QStringLiteral("coverUrl"));
    s.streamUrl = text(json, QStringLiteral("streamUrl"));
    s.downloadUrl = text(json, QStringLiteral("downloadUrl"));
    return s;
}

Song Song::fromJson(const QJsonObject& json, const QString& baseUrl)
{
    using namespace JsonRead;
    Song s = named(json);
    s.duration = serverDuration(json.value(QStringLiteral("duration")));
    const QString cover = resolvePeerAddress(text(json, QStringLiteral("coverUrl")), baseUrl);
    // An unresolvable cover stays unset rather than becoming an empty string.
    if (!cover.isEmpty())
        s.coverUrl = cover;
    s.streamUrl = resolvePeerAddress(text(json, QStringLiteral("streamUrl")), baseUrl);
    s.downloadUrl = resolvePeerAddress(text(json, QStringLiteral("downloadUrl")), baseUrl);
    return s;
}

QList<Song> Song::fromList(const QJsonArray& list, const QString& baseUrl)
{
    QList<Song> songs;
    for (const QJsonValue& v : list) {
        if (v.isObject())
            songs.append(fromJson(v.toObject(), baseUrl));
    }
    return songs;
}

Song Song::fromLocal(const LocalSong& local)
{
    Song s;
    s.id = local.id;
    s.title = local.title;
    s.artist = local.artist;
    s.album = local.album;
    // The cover stays unset and the duration stays 0, since a local record carries neither.
    s.streamUrl = local.path;
    s.downloadUrl = local.path;
    return s;
}
