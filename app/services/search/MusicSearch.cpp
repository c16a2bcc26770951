/*
 * Answers a song search either from YouTube through m_client or from Spotify, where spotifyKeys
 * decides between the Web API with the stored developer keys and the keyless web search.
 * accessToken keeps one client-credentials token together with its expiry and the "id:secret" pair
 * it was issued for, so new keys or a passed expiry fetch a fresh one, and an API 401 drops it.
 * Failures leave as MusicSearchException carrying a localisation key, and other exceptions are
 * mapped by rethrowAsSearchError. The keys are read from and written to the secure store, and
 * saving them removes the legacy plain preference keys.
 */
#include "services/search/MusicSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "models/json/JsonRead.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SecureStore.h"

namespace {

// Names of the two secure-store entries holding the Spotify client id and client secret.
const QString idSecret = QStringLiteral("spotify_client_id_secure");
const QString secretSecret = QStringLiteral("spotify_client_secret_secure");

// Localisation keys used as the text of a thrown MusicSearchException.
const QString searchError = QStringLiteral("dl_search_error");
const QString timeoutError = QStringLiteral("dl_err_timeout");
const QString badKeys = QStringLiteral("dl_spotify_bad_keys");

// Turns whatever a search step threw into the search's own error.
[[noreturn]] void rethrowAsSearchError(std::exception_ptr error)
{
    // Rethrows the captured exception so the catch clauses can sort it. A MusicSearchException
    // passes unchanged, a NetworkError becomes the timeout or generic key depending on timedOut,
    // and anything else becomes the generic key.
    try {
        std::rethrow_exception(error);
    } catch (const MusicSearchException&) {
        throw;
    } catch (const NetworkError& e) {
        throw MusicSearchException(e.timedOut() ? timeoutError : searchError);
    } catch (...) {
        throw MusicSearchException(searchError);
    }
}

} // namespace

MusicSearch::MusicSearch(PreferencesStore& store, QObject* parent) : MusicSearch(store, Limits(), parent)
{}

// m_clock defaults to the current local time; setClock replaces it so that tests can move past a
// token's expiry.
MusicSearch::MusicSearch(PreferencesStore& store, Limits limits, QObject* parent)
    : QObject(parent), m_store(store), m_limits(limits), m_clock([] { return QDateTime::currentDateTime(); })
{
    // Every request here carries its own time limit.
    m_net.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

MusicSearch::~MusicSearch() = default;

void MusicSearch::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime MusicSearch::now() const
{
    return m_clock();
}

void MusicSearch::close()
{
    m_client.close();
}

QCoro::Task<QList<SearchResult>> MusicSearch::search(SearchSource source, QString query)
{
    // A blank or whitespace-only query returns an empty list without any request. Every source
    // other than YouTube goes to the Spotify path.
    const QString text = query.trimmed();
    if (text.isEmpty())
        co_return QList<SearchResult>();
    if (source == SearchSource::youtube) {
        auto task = searchYouTube(text);
        co_return co_await std::move(task);
    }
    auto task = searchSpotify(text);
    co_return co_await std::move(task);
}

QCoro::Task<QList<SearchResult>> MusicSearch::searchYouTube(QString query)
{
    QList<YouTubeVideo> videos;
    try {
        auto task = m_client.search(query, m_limits.searchMs);
        videos = co_await std::move(task);
    } catch (...) {
        rethrowAsSearchError(std::current_exception());
    }
    QList<SearchResult> results;
    // At most maxResults are kept, and they are counted only after entries without a valid video
    // id are skipped. An empty thumbnail leaves thumbnailUrl unset.
    for (const YouTubeVideo& video : videos) {
        if (results.size() >= maxResults)
            break;
        if (!YouTubeClient::isVideoId(video.id))
            continue;
        SearchResult result;
        result.title = video.title;
        result.artist = withoutTopic(video.author);
        result.durationMs = video.durationMs;
        if (!video.mediumResThumbnail.isEmpty())
            result.thumbnailUrl = video.mediumResThumbnail;
        result.link = watchLink(video.id);
        result.source = SearchSource::youtube;
        results.append(result);
    }
    co_return results;
}

QCoro::Task<QList<SearchResult>> MusicSearch::searchSpotify(QString query)
{
    auto keysTask = spotifyKeys();
    const std::optional<Keys> keys = co_await std::move(keysTask);
    if (!keys) {
        auto task = searchWeb(query);
        co_return co_await std::move(task);
    }
    auto task = searchApi(query, *keys);
    co_return co_await std::move(task);
}

QCoro::Task<QString> MusicSearch::accessToken(Keys keys)
{
    // The cache is keyed by the "id:secret" pair, so a token fetched for other keys is never
    // reused. The same pair, base64-encoded, is the Basic authorization the token endpoint
    // expects.
    const QString pair = keys.first + QLatin1Char(':') + keys.second;
    // Copies: QCoro 0.8 moves from what co_return names, which would empty the cache.
    if (m_token && m_tokenKeys == pair && m_tokenExpiry && now() < *m_tokenExpiry) {
        const QString cached = *m_token;
        co_return cached;
    }
    QNetworkRequest request(Endpoints::url(Endpoint::SpotifyAccounts, QStringLiteral("/api/token")));
    request.setRawHeader("Authorization", "Basic " + pair.toUtf8().toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    auto task = HttpFetch::post(
        m_net, request, QByteArrayLiteral("grant_type=client_credentials"), m_limits.searchMs, maxTokenBytes);
    const HttpAnswer answer = co_await std::move(task);
    // A 400 or 401 from the token endpoint means the keys were refused; any other non-200 status
    // is the generic error.
    if (answer.timedOut)
        throw MusicSearchException(timeoutError);
    if (answer.status == 400 || answer.status == 401)
        throw MusicSearchException(badKeys);
    if (answer.status != 200)
        throw MusicSearchException(searchError);
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    const QJsonValue token = body.value(QStringLiteral("access_token"));
    const QJsonValue expiresIn = body.value(QStringLiteral("expires_in"));
    // Clamped: a lifetime past the calendar's end is as good as for ever.
    const qint64 seconds = std::clamp<qint64>(JsonRead::truncatedNumber(expiresIn).value_or(3600), -1, 1LL << 40);
    // The cache fields are written even when access_token is not a string. m_token is then empty,
    // so the cache check fails on the next call, and this call throws the generic error.
    m_token = token.isString() ? std::optional<QString>(token.toString()) : std::nullopt;
    m_tokenExpiry = now().addSecs(seconds - 60);
    m_tokenKeys = pair;
    if (!m_token)
        throw MusicSearchException(searchError);
    const QString fresh = *m_token;
    co_return fresh;
}

QCoro::Task<QList<SearchResult>> MusicSearch::searchApi(QString query, Keys keys)
{
    try {
        auto tokenTask = accessToken(keys);
        const QString token = co_await std::move(tokenTask);
        // The query is percent-encoded; the API is asked for tracks only, at most maxResults (15)
        // of them.
        const QByteArray parameters =
            "q=" + QUrl::toPercentEncoding(query) + "&type=track&limit=" + QByteArray::number(maxResults);
        QNetworkRequest request(QUrl::fromEncoded(
            Endpoints::url(Endpoint::SpotifyApi, QStringLiteral("/v1/search")).toEncoded() + '?' + parameters));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        auto task = HttpFetch::get(m_net, request, m_limits.searchMs, maxApiSearchBytes);
        const HttpAnswer answer = co_await std::move(task);
        if (answer.timedOut)
            throw MusicSearchException(timeoutError);
        // A 401 means the API no longer accepts this token, so the cache is cleared and the next
        // search fetches a new one, while this search fails with the bad-keys key.
        if (answer.status == 401) {
            m_token.reset();
            m_tokenExpiry.reset();
            throw MusicSearchException(badKeys);
        }
        if (answer.status != 200)
            throw MusicSearchException(searchError);
        // The body must parse as a JSON object; apiResults reads the tracks from it.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw MusicSearchException(searchError);
        co_return apiResults(document.object());
    } catch (...) {
        rethrowAsSearchError(std::current_exception());
    }
}

QCoro::Task<std::optional<MusicSearch::Keys>> MusicSearch::spotifyKeys()
{
    // Taken before the first wait: the store outlives this object, which may go meanwhile.
    PreferencesStore& prefs = m_store;
    // Id and secret are read one after the other and trimmed. If either is missing or blank the
    // result is none, which sends the search to the keyless web search.
    auto idTask = prefs.secrets().readOrMigrate(idSecret, PrefKeys::spotifyClientIdLegacy);
    const std::optional<QString> id = co_await std::move(idTask);
    auto secretTask = prefs.secrets().readOrMigrate(secretSecret, PrefKeys::spotifyClientSecretLegacy);
    const std::optional<QString> secret = co_await std::move(secretTask);
    const QString idText = id.value_or(QString()).trimmed();
    const QString secretText = secret.value_or(QString()).trimmed();
    if (idText.isEmpty() || secretText.isEmpty())
        co_return std::nullopt;
    co_return Keys(idText, secretText);
}

QCoro::Task<> MusicSearch::saveSpotifyKeys(QString id, QString secret)
{
    // As in spotifyKeys, the reference is taken before the first wait. The legacy keys are removed
    // only after both writes have finished, so a write that throws leaves them in place.
    PreferencesStore& prefs = m_store;
    auto idTask = prefs.secrets().write(idSecret, id.trimmed());
    co_await std::move(idTask);
    auto secretTask = prefs.secrets().write(secretSecret, secret.trimmed());
    co_await std::move(secretTask);
    prefs.remove(PrefKeys::spotifyClientIdLegacy);
    prefs.remove(PrefKeys::spotifyClientSecretLegacy);
}
