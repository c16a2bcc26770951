// The keyless Spotify search: the web search page's result anchors, restricted to Spotify
// tracks, with covers from Spotify's oEmbed.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <vector>

#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/search/MusicSearch.h"

namespace {

const QByteArray browserAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36");

} // namespace

QString MusicSearch::unescape(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.remove(tag);
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return text.trimmed();
}

QList<SearchResult> MusicSearch::webResults(const QString& html)
{
    static const QRegularExpression anchor(QStringLiteral("class=\"result__a\"[^>]*href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression track(
        QStringLiteral("open\\.spotify\\.com/(?:intl-[a-z-]+/)?track/([A-Za-z0-9]{22})"));
    static const QRegularExpression songBy(
        QStringLiteral("^(.*?)\\s+-\\s+song (?:and lyrics )?by\\s+(.*?)\\s*\\|\\s*Spotify$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spotifySuffix(QStringLiteral("\\s*\\|\\s*Spotify$"));
    QList<SearchResult> results;
    QSet<QString> seen;
    auto matches = anchor.globalMatch(html);
    while (matches.hasNext() && results.size() < maxResults) {
        const QRegularExpressionMatch match = matches.next();
        // Percent-decoding keeps a "+" as it is.
        const QString address = QUrl::fromPercentEncoding(unescape(match.captured(1)).toUtf8());
        const QRegularExpressionMatch id = track.match(address);
        if (!id.hasMatch() || seen.contains(id.captured(1)))
            continue;
        seen.insert(id.captured(1));
        SearchResult result;
        const QString text = unescape(match.captured(2));
        const QRegularExpressionMatch named = songBy.match(text);
        if (named.hasMatch()) {
            result.title = named.captured(1).trimmed();
            result.artist = named.captured(2).trimmed();
        } else {
            result.title = QString(text).remove(spotifySuffix);
        }
        result.link = trackLink(id.captured(1));
        result.source = SearchSource::spotify;
        results.append(result);
    }
    return results;
}

QCoro::Task<QList<SearchResult>> MusicSearch::searchWeb(QString query)
{
    QList<SearchResult> results;
    try {
        const QString words = QStringLiteral("site:open.spotify.com/track ") + query;
        QNetworkRequest request(
            QUrl::fromEncoded(Endpoints::url(Endpoint::WebSearch, QStringLiteral("/html/")).toEncoded()
                + "?q=" + QUrl::toPercentEncoding(words)));
        request.setHeader(QNetworkRequest::UserAgentHeader, browserAgent);
        request.setRawHeader("Accept-Language", "en");
        auto task = HttpFetch::get(m_net, request, m_limits.searchMs);
        const HttpAnswer answer = co_await std::move(task);
        if (answer.timedOut)
            throw MusicSearchException(QStringLiteral("dl_err_timeout"));
        if (answer.status != 200)
            throw MusicSearchException(QStringLiteral("dl_search_error"));
        results = webResults(QString::fromUtf8(answer.body));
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
        results[i].thumbnailUrl = cover;
    }
    co_return results;
}

QCoro::Task<std::optional<QString>> MusicSearch::thumbnailOf(QString link)
{
    try {
        QNetworkRequest request(
            QUrl::fromEncoded(Endpoints::url(Endpoint::SpotifyWeb, QStringLiteral("/oembed")).toEncoded()
                + "?url=" + QUrl::toPercentEncoding(link)));
        auto task = HttpFetch::get(m_net, request, m_limits.thumbnailMs, 1024 * 1024);
        const HttpAnswer answer = co_await std::move(task);
        if (answer.status != 200 || answer.timedOut)
            co_return std::nullopt;
        const QJsonValue url = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("thumbnail_url"));
        if (url.isString() && HttpFetch::isFetchable(QUrl(url.toString())))
            co_return url.toString();
    } catch (...) {
        // A cover is best effort.
    }
    co_return std::nullopt;
}
