#include "services/updates/VersionCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "services/common/PlatformName.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/updates/VersionParts.h"

int VersionCheck::compareVersions(const QString& a, const QString& b)
{
    return compareVersionParts(a, b);
}

QCoro::Task<std::optional<UpdateInfo>> VersionCheck::fetch(UpdateNetwork network, QString version, int limitMs)
{
    QUrl url = Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/app/version"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platformName());
    query.addQueryItem(QStringLiteral("version"), version);
    url.setQuery(query);
    auto fetching = HttpFetch::get(network.manager(), QNetworkRequest(url), limitMs);
    const HttpAnswer answer = co_await std::move(fetching);
    if (answer.status != 200 || answer.timedOut)
        co_return std::nullopt;
    co_return read(answer.body, version);
}

std::optional<UpdateInfo> VersionCheck::read(const QByteArray& body, const QString& programVersion)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue latest = answer.value(QStringLiteral("latest"));
    const QJsonValue url = answer.value(QStringLiteral("url"));
    if (answer.value(QStringLiteral("update")) != QJsonValue(true) || !latest.isString() || !url.isString())
        return std::nullopt;
    if (compareVersions(latest.toString(), programVersion) <= 0)
        return std::nullopt;

    UpdateInfo info;
    info.latest = latest.toString();
    info.url = url.toString();
    const QJsonObject notes = answer.value(QStringLiteral("notes")).toObject();
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        if (it.value().isString())
            info.notes.insert(it.key(), it.value().toString());
    }
    try {
        info.changes = ReleaseNotes::fromList(answer.value(QStringLiteral("changes")));
    } catch (const ReleaseNotesError&) {
        info.changes.clear();
    }
    const QJsonValue sha256 = answer.value(QStringLiteral("sha256"));
    if (!sha256.isUndefined()) {
        if (!sha256.isString())
            return std::nullopt;
        info.sha256 = sha256.toString();
    }
    return info;
}
