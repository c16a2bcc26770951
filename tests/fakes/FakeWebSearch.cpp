/*
 * Builds the HTML result page that the fake search engine answers on GET "/html/": one result
 * block per anchor, in the given order, with each anchor's address used for both its title link
 * and its snippet link.
 */
#include "fakes/FakeWebSearch.h"

#include <QUrl>

namespace tavix::test {

FakeWebSearch::FakeWebSearch() : m_override(Endpoint::WebSearch, m_peer.baseUrl())
{
    // The handler reads m_status and m_page when each request arrives, so later setPage, setStatus
    // or setResults calls change the answers that follow.
    m_peer.on("GET", QStringLiteral("/html/")).handle([this](const PeerRequest&) {
        return PeerReply::with(m_status, m_page, "text/html; charset=utf-8");
    });
    setResults({});
}

void FakeWebSearch::setResults(const QList<std::pair<QByteArray, QByteArray>>& anchors)
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><title>results</title></head><body>\n<div class=\"results\">\n";
    for (const auto& [href, inner] : anchors) {
        page += "<div class=\"result results_links\"><h2 class=\"result__title\">\n"
                "<a rel=\"nofollow\" class=\"result__a\" href=\""
            + href + "\">" + inner
            + "</a>\n"
              "</h2><a class=\"result__snippet\" href=\""
            + href + "\">snippet</a></div>\n";
    }
    m_page = page + "</div></body></html>\n";
}

QByteArray FakeWebSearch::redirect(const QString& target)
{
    return "//duckduckgo.com/l/?uddg=" + QUrl::toPercentEncoding(target) + "&amp;rut=0a1b2c";
}

} // namespace tavix::test
