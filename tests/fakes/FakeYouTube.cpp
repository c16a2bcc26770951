/*
 * Answers YouTube's player, browse and search POSTs from in-memory tables of videos, playlists,
 * formats and per-client player settings, and builds each JSON reply when the request arrives.
 * Tests fill the tables through the add and set methods before or between requests. The three
 * routes registered in the constructor read those tables through player(), browse() and search().
 * browse() pages a playlist through page(), which hands out continuation tokens of the form
 * "<id>:<offset>" that browse() later parses back. audio() serves stream bytes as numbered routes
 * on the same site peer.
 */
#include "fakes/FakeYouTube.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavix::test {

namespace {

// Wraps text in the {"runs": [{"text": ...}]} shape that the renderers use for titles and bylines.
QJsonObject runs(const QString& text)
{
    return QJsonObject{{QStringLiteral("runs"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}}};
}

// A body that is not a JSON object gives an empty object, so every field read from it is then
// empty.
QJsonObject bodyOf(const PeerRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Reads context.client.clientName, giving an empty string when any level is missing.
QString clientNameOf(const QJsonObject& body)
{
    return body.value(QStringLiteral("context"))
        .toObject()
        .value(QStringLiteral("client"))
        .toObject()
        .value(QStringLiteral("clientName"))
        .toString();
}

} // namespace

// m_site and m_images are declared before the overrides, so their base URLs already exist when the
// overrides are built here.
FakeYouTube::FakeYouTube()
    : m_siteOverride(Endpoint::YouTube, m_site.baseUrl()), m_imagesOverride(Endpoint::YouTubeImages, m_images.baseUrl())
{
    m_site.on("POST", QStringLiteral("/youtubei/v1/player")).handle([this](const PeerRequest& r) { return player(r); });
    m_site.on("POST", QStringLiteral("/youtubei/v1/browse")).handle([this](const PeerRequest& r) { return browse(r); });
    m_site.on("POST", QStringLiteral("/youtubei/v1/search")).handle([this](const PeerRequest& r) { return search(r); });
}

// Videos in the list that are not known yet get a placeholder (title "Artist - Song <id>", author
// "Channel", 200 seconds). Known videos are kept, and a later addVideo replaces a placeholder.
void FakeYouTube::addPlaylist(const QString& id, const QString& title, const QStringList& videoIds, int pageSize)
{
    m_playlists.insert(id, Playlist{title, videoIds, pageSize});
    for (const QString& videoId : videoIds) {
        if (!m_videos.contains(videoId))
            addVideo({videoId, QStringLiteral("Artist - Song ") + videoId, QStringLiteral("Channel"), 200});
    }
}

// Passing "*" as clientName sets the formats that any non-WEB client gets when it has no list of
// its own for that video.
void FakeYouTube::setFormats(const QString& clientName, const QString& videoId, const QList<Format>& formats)
{
    m_formats.insert(clientName + QLatin1Char('/') + videoId, formats);
}

FakeYouTube::Format FakeYouTube::audio(
    const QString& mimeType, qint64 bitrate, const QByteArray& bytes, bool withLength)
{
    // The pre-increment numbers the streams from 1, which matches streamPath(n).
    const QString path = streamPath(++m_streams);
    m_site.on("GET", path).serveBytes(bytes, "audio/mp4");
    Format format{mimeType, bitrate, m_site.url(path).toString(), std::nullopt};
    // contentLength is the served byte count; player() writes it into the answer as a string.
    if (withLength)
        format.contentLength = bytes.size();
    return format;
}

QList<QByteArray> FakeYouTube::playerBodies() const
{
    QList<QByteArray> bodies;
    for (const PeerRequest& r : m_site.requestsTo(QStringLiteral("/youtubei/v1/player")))
        bodies.append(r.body);
    return bodies;
}

QStringList FakeYouTube::playerClients() const
{
    QStringList names;
    for (const PeerRequest& r : m_site.requestsTo(QStringLiteral("/youtubei/v1/player")))
        names.append(clientNameOf(bodyOf(r)));
    return names;
}

// Playlist entries carry shortBylineText and lengthSeconds as a string. Search entries carry
// ownerText and lengthText as minutes and zero-padded seconds: 212 gives "3:32" and 3725 gives
// "62:05". A missing length leaves the field out.
QJsonObject FakeYouTube::renderer(const Video& video, bool playlistStyle)
{
    QJsonObject entry{{QStringLiteral("videoId"), video.id}, {QStringLiteral("title"), runs(video.title)}};
    if (playlistStyle) {
        entry.insert(QStringLiteral("shortBylineText"), runs(video.author));
        if (video.seconds)
            entry.insert(QStringLiteral("lengthSeconds"), QString::number(*video.seconds));
    } else {
        entry.insert(QStringLiteral("ownerText"), runs(video.author));
        if (video.seconds)
            entry.insert(QStringLiteral("lengthText"),
                QJsonObject{{QStringLiteral("simpleText"),
                    QStringLiteral("%1:%2")
                        .arg(*video.seconds / 60)
                        .arg(*video.seconds % 60, 2, 10, QLatin1Char('0'))}});
    }
    return entry;
}

PeerReply FakeYouTube::player(const PeerRequest& request)
{
    const QJsonObject body = bodyOf(request);
    const QString client = clientNameOf(body);
    const QString videoId = body.value(QStringLiteral("videoId")).toString();
    PeerReply reply;
    // The WEB client only ever gets details or the unavailable error, and both return directly, so
    // a status or delay set for WEB has no effect.
    if (client == QLatin1String("WEB")) {
        const auto video = m_videos.constFind(videoId);
        if (video == m_videos.constEnd())
            return PeerReply::json(200,
                QJsonObject{{QStringLiteral("playabilityStatus"),
                    QJsonObject{{QStringLiteral("status"), QStringLiteral("ERROR")},
                        {QStringLiteral("reason"), QStringLiteral("Video unavailable")}}}});
        QJsonObject details{{QStringLiteral("videoId"), video->id}, {QStringLiteral("title"), video->title},
            {QStringLiteral("author"), video->author}};
        if (video->seconds)
            details.insert(QStringLiteral("lengthSeconds"), QString::number(*video->seconds));
        return PeerReply::json(200,
            QJsonObject{
                {QStringLiteral("playabilityStatus"), QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")}}},
                {QStringLiteral("videoDetails"), details}});
    }
    // A positive status set for the client replaces the formats with a plain "refused" body;
    // setPlayerStatus(client, 0) brings the formats back.
    if (const int status = m_playerStatus.value(client); status > 0) {
        reply = PeerReply::with(status, "refused");
    } else {
        QList<Format> formats = m_formats.value(client + QLatin1Char('/') + videoId);
        if (!m_formats.contains(client + QLatin1Char('/') + videoId))
            formats = m_formats.value(QStringLiteral("*/") + videoId);
        QJsonArray adaptive;
        for (const Format& f : formats) {
            QJsonObject format{{QStringLiteral("mimeType"), f.mimeType}, {QStringLiteral("bitrate"), double(f.bitrate)},
                {QStringLiteral("url"), f.url}};
            if (f.contentLength)
                format.insert(QStringLiteral("contentLength"), QString::number(*f.contentLength));
            adaptive.append(format);
        }
        reply = PeerReply::json(200,
            QJsonObject{
                {QStringLiteral("playabilityStatus"), QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")}}},
                {QStringLiteral("streamingData"), QJsonObject{{QStringLiteral("adaptiveFormats"), adaptive}}}});
    }
    // The delay holds back the head of this client's refused answers as well as its normal ones.
    if (const int delay = m_playerDelay.value(client); delay > 0)
        reply.delayHead(delay);
    return reply;
}

PeerReply FakeYouTube::page(const QString& playlistId, int offset)
{
    const Playlist playlist = m_playlists.value(playlistId);
    QJsonArray contents;
    // Writes at most pageSize entries starting at offset. For example, 250 ids with pageSize 100
    // give entries 0-99, 100-199 and 200-249 over three calls.
    for (int i = offset; i < playlist.ids.size() && i < offset + playlist.pageSize; ++i)
        contents.append(
            QJsonObject{{QStringLiteral("playlistVideoRenderer"), renderer(m_videos.value(playlist.ids.at(i)), true)}});
    // A token is added only while ids remain past this page. In the same example, offsets 0 and
    // 100 get "<id>:100" and "<id>:200", and offset 200 gets none.
    if (offset + playlist.pageSize < playlist.ids.size()) {
        const QString token = playlistId + QLatin1Char(':') + QString::number(offset + playlist.pageSize);
        contents.append(QJsonObject{{QStringLiteral("continuationItemRenderer"),
            QJsonObject{{QStringLiteral("continuationEndpoint"),
                QJsonObject{
                    {QStringLiteral("continuationCommand"), QJsonObject{{QStringLiteral("token"), token}}}}}}}});
    }
    QJsonObject answer{{QStringLiteral("contents"), contents}};
    // Only the first page carries the playlist title.
    if (offset == 0)
        answer.insert(QStringLiteral("metadata"),
            QJsonObject{
                {QStringLiteral("playlistMetadataRenderer"), QJsonObject{{QStringLiteral("title"), playlist.title}}}});
    return PeerReply::json(200, answer);
}

PeerReply FakeYouTube::browse(const PeerRequest& request)
{
    const QJsonObject body = bodyOf(request);
    const QString token = body.value(QStringLiteral("continuation")).toString();
    // A continuation wins over browseId. The text before the first colon is the playlist id, and
    // the rest is read as the offset.
    if (!token.isEmpty())
        return page(token.section(QLatin1Char(':'), 0, 0), token.section(QLatin1Char(':'), 1).toInt());
    // Drops the first two characters (the "VL" prefix) to get the playlist id.
    const QString id = body.value(QStringLiteral("browseId")).toString().mid(2);
    if (!m_playlists.contains(id))
        return PeerReply::json(200, QJsonObject{{QStringLiteral("alerts"), QJsonArray()}});
    return page(id, 0);
}

// The query is ignored: every search lists m_search in order, and ids without an added video
// render with empty fields.
PeerReply FakeYouTube::search(const PeerRequest&)
{
    QJsonArray contents;
    for (const QString& id : m_search)
        contents.append(QJsonObject{{QStringLiteral("videoRenderer"), renderer(m_videos.value(id), false)}});
    return PeerReply::json(200,
        QJsonObject{{QStringLiteral("contents"),
            QJsonObject{
                {QStringLiteral("sectionListRenderer"), QJsonObject{{QStringLiteral("contents"), contents}}}}}});
}

} // namespace tavix::test
