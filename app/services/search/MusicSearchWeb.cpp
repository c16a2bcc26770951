// The keyless Spotify search: the web search page's result anchors, restricted to Spotify
// tracks, with covers from Spotify's oEmbed.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>
#include <vector>

#include "services/net/Endpoints.h"
#include "services/common/IgnoredError.h"
#include "services/net/HttpFetch.h"
#include "services/search/MusicSearch.h"
#include "services/search/WebSearchPage.h"

namespace {

const QByteArray browserAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36");

} // namespace

QCoro::Task<QList<SearchResult>> MusicSearch::searchWeb(QString query)
{
    QList<SearchResult> results;
    try {
        // The site: prefix limits the web search to Spotify track pages. The words go as q to the
        // endpoint's /html/ page, with a desktop browser agent and English as the language.
        const QString words = QStringLiteral("site:open.spotify.com/track ") + query;
        QNetworkRequest request(
            QUrl::fromEncoded(Endpoints::url(Endpoint::WebSearch, QStringLiteral("/html/")).toEncoded()
                + "?q=" + QUrl::toPercentEncoding(words)));
        request.setHeader(QNetworkRequest::UserAgentHeader, browserAgent);
        request.setRawHeader("Accept-Language", "en");
        auto task = HttpFetch::get(m_net, request, m_limits.searchMs, WebSearchPage::maxBytes);
        const HttpAnswer answer = co_await std::move(task);
        // Timeout, an oversized page and any non-200 status each map to their own key. Any other
        // exception while fetching or parsing becomes the generic search error.
        if (answer.timedOut)
            throw MusicSearchException(QStringLiteral("dl_err_timeout"));
        if (answer.tooLarge)
            throw MusicSearchException(QStringLiteral("dl_search_too_large"));
        if (answer.status != 200)
            throw MusicSearchException(QStringLiteral("dl_search_error"));
        results = WebSearchPage::results(QString::fromUtf8(answer.body), maxResults);
    } catch (const MusicSearchException&) {
        throw;
    } catch (...) {
        throw MusicSearchException(QStringLiteral("dl_search_error"));
    }
    // All covers at once; each task starts as it is made.
    std::vector<QCoro::Task<std::optional<QString>>> covers;
    covers.reserve(results.size());
    for (const SearchResult& result : results)
        covers.push_back(thumbnailOf(result.link));
    for (qsizetype i = 0; i < results.size(); ++i) {
        const std::optional<QString> cover = co_await std::move(covers[size_t(i)]);
        // The looked-up cover replaces whatever thumbnail the page parse gave, and it is none when
        // the lookup failed.
        results[i].thumbnailUrl = cover;
    }
    co_return results;
}

QCoro::Task<std::optional<QString>> MusicSearch::thumbnailOf(QString link)
{
    try {
        // Spotify's oEmbed takes the track link as its url parameter and gets the shorter
        // thumbnailMs time limit.
        QNetworkRequest request(
            QUrl::fromEncoded(Endpoints::url(Endpoint::SpotifyWeb, QStringLiteral("/oembed")).toEncoded()
                + "?url=" + QUrl::toPercentEncoding(link)));
        auto task = HttpFetch::get(m_net, request, m_limits.thumbnailMs, maxOembedBytes);
        const HttpAnswer answer = co_await std::move(task);
        // A non-200 answer, a timeout, a missing thumbnail_url or an unfetchable one gives no
        // cover. Exceptions are noted and swallowed, so a failed cover never fails the search.
        if (answer.status != 200 || answer.timedOut)
            co_return std::nullopt;
        const QJsonValue url = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("thumbnail_url"));
        if (url.isString() && HttpFetch::isFetchable(QUrl(url.toString())))
            co_return url.toString();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a cover is best effort");
    }
    co_return std::nullopt;
}
