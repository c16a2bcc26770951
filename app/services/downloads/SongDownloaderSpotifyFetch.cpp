// The Spotify side of the engine: fetching embed pages and the oEmbed cover.
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>

#include "services/downloads/SongDownloader.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"

// A timeout throws NetworkError Timeout. Status 0 without an oversize body throws Connection. An
// oversize body, a status other than 200, or a page without a readable entity becomes
// "dl_err_spotify".
QCoro::Task<QJsonObject> SongDownloader::spotifyEntity(QString kind, QString id)
{
    QNetworkRequest request(
        Endpoints::url(Endpoint::SpotifyWeb, QStringLiteral("/embed/") + kind + QLatin1Char('/') + id));
    request.setRawHeader("User-Agent", "Mozilla/5.0");
    request.setRawHeader("Accept-Language", "en");
    QCoro::Task<HttpAnswer> fetched = HttpFetch::get(m_net, request, m_limits.spotifyMs, maxEmbedPageBytes);
    const HttpAnswer answer = co_await std::move(fetched);
    if (answer.timedOut)
        throw NetworkError(NetworkError::Kind::Timeout, QStringLiteral("Spotify did not answer in time"));
    // An oversize body is not treated as a connection failure here; it falls through to
    // "dl_err_spotify" below.
    if (answer.status == 0 && !answer.tooLarge)
        throw NetworkError(NetworkError::Kind::Connection, answer.errorText);
    const std::optional<QJsonObject> entity = answer.status == 200 ? entityOfEmbedPage(answer.body) : std::nullopt;
    if (!entity)
        throw SongDownloaderException(QStringLiteral("dl_err_spotify"));
    co_return *entity;
}

// Throws nothing of its own. Any status other than 200, a body that is not a JSON object, or a
// "thumbnail_url" that is not a string or fails HttpFetch::isFetchable yields none, so the
// download can go on without a cover.
QCoro::Task<std::optional<QString>> SongDownloader::spotifyThumbnail(QString spotifyId)
{
    // The track's own address goes into the query as it is.
    const QUrl url = QUrl::fromEncoded(Endpoints::base(Endpoint::SpotifyWeb).toUtf8()
        + "/oembed?url=https://open.spotify.com/track/" + spotifyId.toUtf8());
    QCoro::Task<HttpAnswer> fetched = HttpFetch::get(m_net, QNetworkRequest(url), m_limits.oembedMs, maxOembedBytes);
    const HttpAnswer answer = co_await std::move(fetched);
    if (answer.status != 200)
        co_return std::nullopt;
    const QJsonValue thumbnail = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("thumbnail_url"));
    if (!thumbnail.isString() || !HttpFetch::isFetchable(QUrl(thumbnail.toString())))
        co_return std::nullopt;
    co_return thumbnail.toString();
}
