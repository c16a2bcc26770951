#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "fakes/EndpointOverride.h"
#include "fakes/FakeHttpPeer.h"
#include "fakes/FakeSpotifyAccounts.h"

namespace tavix::test {

// The Spotify Web API's search played on the fake peer: GET "/v1/search" with a token the fake
// token service issued answers {"tracks": {"items": [...]}}; any other token gets 401. Points
// SPOTIFY_API at itself while it lives.
class FakeSpotifyApi {
public:
    explicit FakeSpotifyApi(FakeSpotifyAccounts& accounts);

    FakeHttpPeer& peer() { return m_peer; }
    void setItems(const QJsonArray& items) { m_items = items; }
    QList<PeerRequest> searches() const { return m_peer.requestsTo(QStringLiteral("/v1/search")); }

    // A track item as the API sends it; the address is the public track page of the id.
    static QJsonObject track(const QString& id, const QString& name, const QStringList& artists,
        std::optional<qint64> durationMs, const QStringList& imageUrls = {});

private:
    FakeHttpPeer m_peer;
    EndpointOverride m_override;
    FakeSpotifyAccounts& m_accounts;
    QJsonArray m_items;
};

} // namespace tavix::test
