#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "services/net/YouTubeRecords.h"

// Our own client of YouTube's internal JSON API ("youtubei/v1"), on Endpoints' YouTube base;
// thumbnails on the image-host base. Every operation takes a time limit in milliseconds that
// aborts its requests when it passes (NetworkError of kind Timeout); other failures are
// NetworkErrors too (connection, status, format). After close() every request in flight is
// aborted and new ones fail.
//
// Requests (POST, JSON bodies, "Content-Type: application/json"; the paths carry
// "?prettyPrint=false"):
// - video: "/youtubei/v1/player" with the web client's context and "videoId".
// - manifest: the identity's endpoint with its payload, then "videoId", "contentCheckOk": true,
//   "racyCheckOk": true, in that order, and the identity's headers.
// - search: "/youtubei/v1/search" with the web context, "query" and "params": "EgIQAQ==" (videos).
// - playlist: "/youtubei/v1/browse" with the web context and "browseId": "VL" + the id; the next
//   page with the web context and "continuation": the token.
//
// Members read (the site's answers beyond these are its business):
// - player: "videoDetails" {"videoId", "title", "author", "lengthSeconds" (text or number)};
//   no "videoDetails": the video is unavailable ("playabilityStatus" "reason" says why).
//   "playabilityStatus" {"status"}: a manifest needs "OK" (else fails with "reason");
//   "streamingData" {"adaptiveFormats": [{"url", "mimeType", "bitrate", "contentLength"}]}:
//   a format whose "mimeType" starts with "audio/" is audio-only, its container the text
//   between "/" and ";". The size is "contentLength" (digits), else the address's "clen"
//   parameter, else a "Range: bytes=0-0" probe's "Content-Range" total; still none, or no
//   http(s) "url" (a ciphered one): not offered.
// - search: every "videoRenderer" object anywhere in the answer, in document order.
// - browse: every "playlistVideoRenderer" object, in document order; the title from the first
//   "playlistMetadataRenderer" {"title"}, else the first "playlistHeaderRenderer" {"title"};
//   the next page from the first "continuationCommand" {"token"}.
// - a renderer: "videoId"; "title" (text, {"simpleText"} or {"runs": [{"text"}]}, runs joined);
//   the channel from "ownerText", "longBylineText" or "shortBylineText" (first run);
//   the duration from "lengthSeconds", else "lengthText" ("h:mm:ss" or "m:ss").
// Ids that are not 11 characters of [A-Za-z0-9_-] are passed over.
class YouTubeClient : public QObject {
    Q_OBJECT
public:
    explicit YouTubeClient(QObject* parent = nullptr);
    ~YouTubeClient() override;

    // Byte cap of one answer: a playlist page or a manifest is one or two MB.
    static constexpr qint64 maxAnswerBytes = 16LL * 1024 * 1024;

    QCoro::Task<YouTubeVideo> getVideo(QString videoId, int limitMs);
    QCoro::Task<YouTubePlaylist> getPlaylist(QString playlistId, int limitMs);
    // The playlist's videos in order, at most maxCount, all within limitMs.
    QCoro::Task<QList<YouTubeVideo>> playlistVideos(QString playlistId, int maxCount, int limitMs);
    // The first result page, in the site's order.
    QCoro::Task<QList<YouTubeVideo>> search(QString query, int limitMs);
    // The audio-only streams of the video's manifest, asking as each identity in turn until
    // one answers with a playable manifest (no watch page is loaded).
    QCoro::Task<QList<YouTubeAudioStream>> audioStreams(
        QString videoId, QList<PlayerClientIdentity> identities, int limitMs);

    void close();
    bool isClosed() const { return m_closed; }

    // The video id in a link (watch, short, embed, shorts, live links, or a bare id); none when
    // absent.
    static std::optional<QString> parseVideoId(const QString& link);
    // The "list=" id of a YouTube link; none when absent.
    static std::optional<QString> parsePlaylistId(const QString& link);
    static bool isVideoId(const QString& text);
    // The image host's "/vi/<id>/<name>.jpg" ("maxresdefault", "hqdefault", "mqdefault").
    static QString thumbnail(const QString& videoId, const QString& name);
    // Every object (the first one) that is the value of a member named `key`, anywhere in
    // `root`, in document order.
    static QList<QJsonObject> allObjects(const QJsonValue& root, const QString& key);
    static std::optional<QJsonObject> firstObject(const QJsonValue& root, const QString& key);
    // A renderer object (search or playlist entry) as a video; none without a valid id.
    static std::optional<YouTubeVideo> videoFromRenderer(const QJsonObject& renderer);
    // "3:05" or "1:02:03" in milliseconds.
    static std::optional<qint64> parseClock(const QString& text);
    // A text member as shown: a string, {"simpleText"}, or {"runs": [{"text"}]} joined.
    static QString textOf(const QJsonValue& value);

    // The web client's request body for the given extra members.
    static nlohmann::ordered_json webBody(std::initializer_list<std::pair<QString, nlohmann::ordered_json>> members);

private:
    struct Exchange {
        int status = 0;
        QByteArray body;
        QByteArray contentRange;
    };
    // One request whose whole answer must come before the deadline (then it is aborted).
    QCoro::Task<Exchange> send(QNetworkRequest request, std::optional<QByteArray> body, QDeadlineTimer deadline);
    QCoro::Task<QJsonObject> postJson(
        QUrl url, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers, QDeadlineTimer deadline);
    QCoro::Task<std::optional<qint64>> probeSize(QString url, QDeadlineTimer deadline);
    void track(QNetworkReply* reply);

    QNetworkAccessManager m_net;
    QList<QPointer<QNetworkReply>> m_inFlight;
    bool m_closed = false;
};
