// The version check's request; reading its answer needs no network and lives beside it.
#include <QNetworkRequest>
#include <QUrlQuery>

#include "services/common/PlatformName.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/updates/VersionCheck.h"

QCoro::Task<std::optional<UpdateInfo>> VersionCheck::fetch(UpdateNetwork network, QString version, int limitMs)
{
    QUrl url = Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/app/version"));
    // The service gets the platform and the running version; the same version is passed to read so
    // the comparison matches what was sent.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platformName());
    query.addQueryItem(QStringLiteral("version"), version);
    url.setQuery(query);
    // limitMs bounds the whole exchange and maxAnswerBytes caps the body.
    auto fetching = HttpFetch::get(network.manager(), QNetworkRequest(url), limitMs, maxAnswerBytes);
    const HttpAnswer answer = co_await std::move(fetching);
    // A non-200 status or a timeout is reported as no offer, so fetch never throws for network
    // trouble.
    if (answer.status != 200 || answer.timedOut)
        co_return std::nullopt;
    co_return read(answer.body, version);
}
