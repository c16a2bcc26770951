/*
 * Makes the music server's two HTTP calls through HttpFetch on this object's own network manager,
 * each with a time limit from m_limits and a byte cap. Both normalise the address first, then
 * await the answer with a QPointer to notice whether this object was deleted while the coroutine
 * was suspended. testConnection turns every failure into false. fetchSongs maps each failure to a
 * NetworkError kind and leaves reading the body to readSongs.
 */
#include "services/library/ServerApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>

#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"
#include "services/store/SettingsService.h"

namespace {
QNetworkRequest jsonRequest(const QString& base, const QString& path)
{
    QNetworkRequest request(QUrl(base + path, QUrl::StrictMode));
    request.setRawHeader("Accept", "application/json");
    return request;
}
} // namespace

ServerApi::ServerApi(QObject* parent) : ServerApi(Limits(), parent)
{}

ServerApi::ServerApi(Limits limits, QObject* parent) : QObject(parent), m_limits(limits)
{}

QCoro::Task<bool> ServerApi::testConnection(QString address)
{
    const QString base = ServerSettings::normalizeServerUrl(address);
    // An address that normalises to empty gives false with no request.
    if (base.isEmpty())
        co_return false;
    QPointer<ServerApi> self(this);
    auto asking =
        HttpFetch::get(m_net, jsonRequest(base, QStringLiteral("/api/health")), m_limits.healthMs, maxHealthBytes);
    const HttpAnswer answer = co_await std::move(asking);
    // Every non-200 outcome ends here as false, since the status is the only field checked before
    // the body.
    if (!self || answer.status != 200)
        co_return false;
    const QString text = HttpFetch::decodeBody(answer.body, answer.contentType);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        co_return false;
    // Only a real JSON true counts; "true" as a string or 1 gives false.
    const QJsonValue ok = doc.object().value(QStringLiteral("ok"));
    co_return ok.isBool() && ok.toBool();
}

QCoro::Task<QList<Song>> ServerApi::fetchSongs(QString address)
{
    using Kind = NetworkError::Kind;
    const QString base = ServerSettings::normalizeServerUrl(address);
    if (base.isEmpty())
        throw NetworkError(Kind::Address, QStringLiteral("no server address"));
    QPointer<ServerApi> self(this);
    auto asking =
        HttpFetch::get(m_net, jsonRequest(base, QStringLiteral("/api/songs")), m_limits.songsMs, maxSongListBytes);
    const HttpAnswer answer = co_await std::move(asking);
    if (!self)
        throw NetworkError(Kind::Connection, QStringLiteral("request discarded"));
    // The timeout is tested first, so a timed-out exchange is reported as Timeout rather than as
    // one of the kinds below.
    if (answer.timedOut)
        throw NetworkError(Kind::Timeout, answer.errorText);
    if (answer.status == 0)
        throw NetworkError(Kind::Connection, answer.errorText);
    if (answer.status != 200)
        throw NetworkError(Kind::Status, QStringLiteral("HTTP %1").arg(answer.status), answer.status);

    co_return readSongs(answer.body, base);
}
