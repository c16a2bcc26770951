#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "services/net/YouTubeClient.h"
#include "services/search/MusicSearchException.h"
#include "services/search/SearchResult.h"
#include "services/search/SearchSource.h"

class PreferencesStore;

// Finds songs by words: on YouTube through its own YouTube client, on Spotify through the Web
// API with the user's own developer keys (the client-credentials token is cached until a minute
// before it expires), or without keys through the web search page's plain HTML results,
// restricted to Spotify track links.
//
//     MusicSearch search(store);
//     auto task = search.search(SearchSource::spotify, QStringLiteral("AC/DC"));
//     QList<SearchResult> found = co_await std::move(task);   // or MusicSearchException
//
// Links are always the sites' public addresses ("https://www.youtube.com/watch?v=" + id,
// "https://open.spotify.com/track/" + id), whatever base address the requests go to.
class MusicSearch : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int searchMs = 20000;   // a search or token request
        int thumbnailMs = 6000; // one oEmbed lookup of the keyless search
    };
    static constexpr int maxResults = 15;
    // Byte caps of the Spotify answers: a token is a few hundred bytes, an oEmbed answer under
    // 1 KB, a search of 15 tracks about 60 KB.
    static constexpr qint64 maxTokenBytes = 64 * 1024;
    static constexpr qint64 maxOembedBytes = 64 * 1024;
    static constexpr qint64 maxApiSearchBytes = 4LL * 1024 * 1024;

    using Clock = std::function<QDateTime()>;
    using Keys = std::pair<QString, QString>; // client id, client secret

    // The store keeps the keys of older versions until they move into the secure store.
    explicit MusicSearch(PreferencesStore& store, QObject* parent = nullptr);
    MusicSearch(PreferencesStore& store, Limits limits, QObject* parent = nullptr);
    // Takes effect from the next request.
    void setLimits(Limits limits) { m_limits = limits; }
    ~MusicSearch() override;

    // The local time the token cache reads (tests move it).
    void setClock(Clock clock);

    // The results for the trimmed query, empty at once for a blank one. Fails only with
    // MusicSearchException.
    QCoro::Task<QList<SearchResult>> search(SearchSource source, QString query);
    // Closes the YouTube client; later YouTube searches fail.
    void close();

    // The saved Spotify keys, trimmed, or none unless both are set; values kept by older
    // versions in the plain preferences move into the secure store.
    QCoro::Task<std::optional<Keys>> spotifyKeys();
    // Stores both values trimmed (empty is allowed: the keyless search is used then) and
    // removes the plain legacy keys.
    QCoro::Task<> saveSpotifyKeys(QString id, QString secret);

    // The cached token, for tests.
    std::optional<QString> cachedToken() const { return m_token; }

    // Pure steps, public for tests.
    static QString watchLink(const QString& videoId);
    static QString withoutTopic(const QString& channel);
    // The Web API's answer: every usable track, in order.
    static QList<SearchResult> apiResults(const QJsonObject& answer);

private:
    QCoro::Task<QList<SearchResult>> searchYouTube(QString query);
    QCoro::Task<QList<SearchResult>> searchSpotify(QString query);
    QCoro::Task<QList<SearchResult>> searchApi(QString query, Keys keys);
    QCoro::Task<QList<SearchResult>> searchWeb(QString query);
    QCoro::Task<QString> accessToken(Keys keys);
    QCoro::Task<std::optional<QString>> thumbnailOf(QString link);
    QDateTime now() const;

    PreferencesStore& m_store;
    Limits m_limits;
    YouTubeClient m_client;
    QNetworkAccessManager m_net;
    Clock m_clock;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_tokenExpiry;
    QString m_tokenKeys;
};
