#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "fakes/EndpointOverride.h"
#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// The web search engine's plain HTML result page played on the fake peer: GET "/html/" answers
// a page whose result anchors are the ones set, in order. Points WEB_SEARCH at itself while it
// lives.
//
//     FakeWebSearch web;
//     web.setResults({ FakeWebSearch::anchor(FakeWebSearch::redirect(trackPage), "Song - song by A | Spotify") });
class FakeWebSearch {
public:
    FakeWebSearch();

    FakeHttpPeer& peer() { return m_peer; }
    // The anchors of the page: address and inner HTML, written into the page as given.
    void setResults(const QList<std::pair<QByteArray, QByteArray>>& anchors);
    // A page of its own, answered as it is.
    void setPage(const QByteArray& page) { m_page = page; }
    void setStatus(int status) { m_status = status; }
    QList<PeerRequest> searches() const { return m_peer.requestsTo(QStringLiteral("/html/")); }

    static std::pair<QByteArray, QByteArray> anchor(const QByteArray& href, const QByteArray& innerHtml)
    {
        return {href, innerHtml};
    }
    // The engine's own redirect address around a target ("//duckduckgo.com/l/?uddg=...&amp;rut=...").
    static QByteArray redirect(const QString& target);

private:
    FakeHttpPeer m_peer;
    EndpointOverride m_override;
    QByteArray m_page;
    int m_status = 200;
};

} // namespace tavix::test
