/*
 * Pure functions over text and JSON, with no network use: they check and extract ids, build
 * thumbnail addresses and request bodies, and turn renderer objects from answers into YouTubeVideo
 * records. allObjects and firstObject both walk the answer through collect, which recurses through
 * arrays and objects and can stop early.
 */
#include "services/net/YouTubeClient.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <functional>
#include <limits>

#include "models/json/JsonRead.h"
#include "services/net/Endpoints.h"

// The text-only side of the client: ids, thumbnails and the entries of its answers.

namespace {

// Calls `visit` on every object that is the value of a member named `key`, in document order.
void collect(
    const QJsonValue& value, const QString& key, const std::function<bool(const QJsonObject&)>& visit, bool& stop)
{
    if (stop)
        return;
    // Array items are visited in array order, and a stop from any item ends the whole walk.
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            collect(item, key, visit, stop);
            if (stop)
                return;
        }
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // QJsonObject sorts its members; the site's arrays keep the order that matters.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A matching object is handed to visit and is not searched further, so an object with the
        // same key nested inside a match is never reported.
        if (it.key() == key && it.value().isObject()) {
            if (!visit(it.value().toObject())) {
                stop = true;
                return;
            }
            continue;
        }
        collect(it.value(), key, visit, stop);
        if (stop)
            return;
    }
}

} // namespace

QList<QJsonObject> YouTubeClient::allObjects(const QJsonValue& root, const QString& key)
{
    QList<QJsonObject> found;
    bool stop = false;
    collect(
        root, key,
        [&](const QJsonObject& o) {
            found.append(o);
            return true;
        },
        stop);
    return found;
}

std::optional<QJsonObject> YouTubeClient::firstObject(const QJsonValue& root, const QString& key)
{
    std::optional<QJsonObject> found;
    bool stop = false;
    collect(
        root, key,
        [&](const QJsonObject& o) {
            found = o;
            // Returning false sets the stop flag, so only the first match in walk order is kept.
            return false;
        },
        stop);
    return found;
}

bool YouTubeClient::isVideoId(const QString& text)
{
    // Exactly 11 characters; a 10- or 12-character text is not an id.
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return id.match(text).hasMatch();
}

std::optional<QString> YouTubeClient::parseVideoId(const QString& link)
{
    const QString text = link.trimmed();
    // A bare id is accepted as it stands, before any link pattern is tried.
    if (isVideoId(text))
        return text;
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(
            R"(youtube(?:-nocookie)?\.com/(?:[^#\s]*?[?&]v=|embed/|shorts/|live/|v/|e/)([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-]))")),
        QRegularExpression(QStringLiteral(R"(youtu\.be/([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-]))")),
    };
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

std::optional<QString> YouTubeClient::parsePlaylistId(const QString& link)
{
    const QString text = link.trimmed();
    // A bare playlist id gives none, because the text has to mention one of the two hosts.
    if (!text.contains(QLatin1String("youtube")) && !text.contains(QLatin1String("youtu.be")))
        return std::nullopt;
    // The id must have at least 2 characters and end where the id characters end.
    static const QRegularExpression list(QStringLiteral(R"([?&]list=([A-Za-z0-9_-]{2,})(?![A-Za-z0-9_-]))"));
    const QRegularExpressionMatch match = list.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString YouTubeClient::thumbnail(const QString& videoId, const QString& name)
{
    return Endpoints::base(Endpoint::YouTubeImages) + QStringLiteral("/vi/") + videoId + QLatin1Char('/') + name
        + QStringLiteral(".jpg");
}

// Each part shifts the total by 60: "1:02:03" gives ((1 × 60) + 2) × 60 + 3 = 3723 s, or 3723000
// ms, and "45" gives 45000. An empty text splits into one empty part, which fails to parse.
std::optional<qint64> YouTubeClient::parseClock(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    qint64 seconds = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0)
            return std::nullopt;
        seconds = seconds * 60 + value;
    }
    return seconds * 1000;
}

QString YouTubeClient::textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Anything other than a string, a "simpleText" string or "runs" gives an empty text.
    const QJsonObject object = value.toObject();
    if (object.value(QStringLiteral("simpleText")).isString())
        return object.value(QStringLiteral("simpleText")).toString();
    QString joined;
    for (const QJsonValue& run : object.value(QStringLiteral("runs")).toArray())
        joined += run.toObject().value(QStringLiteral("text")).toString();
    return joined;
}

namespace {

QString firstRun(const QJsonValue& value)
{
    const QJsonArray runs = value.toObject().value(QStringLiteral("runs")).toArray();
    if (!runs.isEmpty())
        return runs.first().toObject().value(QStringLiteral("text")).toString();
    return YouTubeClient::textOf(value);
}

// Returns milliseconds, not seconds. A string must be a whole integer ("213" gives 213000), while
// a number is truncated. A negative value gives none.
std::optional<qint64> secondsOf(const QJsonValue& value)
{
    std::optional<qint64> seconds;
    if (value.isString()) {
        bool ok = false;
        const qint64 read = value.toString().toLongLong(&ok);
        if (ok)
            seconds = read;
    } else {
        seconds = JsonRead::truncatedNumber(value);
    }
    // Beyond this the milliseconds would not fit.
    constexpr qint64 most = std::numeric_limits<qint64>::max() / 1000;
    if (!seconds || *seconds < 0 || *seconds > most)
        return std::nullopt;
    return *seconds * 1000;
}

} // namespace

std::optional<YouTubeVideo> YouTubeClient::videoFromRenderer(const QJsonObject& renderer)
{
    const QString id = renderer.value(QStringLiteral("videoId")).toString();
    if (!isVideoId(id))
        return std::nullopt;
    YouTubeVideo video;
    video.id = id;
    video.title = textOf(renderer.value(QStringLiteral("title")));
    // The first member that yields a non-empty name wins. With none of them, the author stays
    // empty.
    for (const char* member : {"ownerText", "longBylineText", "shortBylineText", "author"}) {
        video.author = firstRun(renderer.value(QLatin1String(member)));
        if (!video.author.isEmpty())
            break;
    }
    video.durationMs = secondsOf(renderer.value(QStringLiteral("lengthSeconds")));
    // Only when "lengthSeconds" is missing or out of range is the clock text tried. An unreadable
    // clock leaves the duration empty.
    if (!video.durationMs) {
        const QString clock = textOf(renderer.value(QStringLiteral("lengthText")));
        if (!clock.isEmpty())
            video.durationMs = parseClock(clock);
    }
    video.maxResThumbnail = thumbnail(id, QStringLiteral("maxresdefault"));
    video.highResThumbnail = thumbnail(id, QStringLiteral("hqdefault"));
    video.mediumResThumbnail = thumbnail(id, QStringLiteral("mqdefault"));
    return video;
}

nlohmann::ordered_json YouTubeClient::webBody(std::initializer_list<std::pair<QString, nlohmann::ordered_json>> members)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object({
        {QStringLiteral("context"),
            nlohmann::ordered_json::object({
                {QStringLiteral("client"),
                    nlohmann::ordered_json::object({
                        {QStringLiteral("clientName"), "WEB"},
                        {QStringLiteral("clientVersion"), "2.20250312.04.00"},
                        {QStringLiteral("hl"), "en"},
                        {QStringLiteral("gl"), "US"},
                    })},
            })},
    });
    // The extra members follow "context" in the order given. A member named "context" would
    // replace it where it stands.
    for (const auto& [key, value] : members)
        body[JsonText::utf8(key)] = value;
    return body;
}
