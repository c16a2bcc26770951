// Cover pictures of the bridge: local covers, remote covers with tight limits, square PNGs.
#include "services/bridge/MinecraftBridge.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

#include "models/library/LocalSong.h"
#include "models/library/Song.h"
#include "services/bridge/MinecraftBridgeState.h"
#include "services/common/Completion.h"
#include "services/media/CoverArt.h"
#include "services/net/HttpFetch.h"
#include "services/net/CappedReplyBody.h"
#include "services/store/SettingsService.h"

// The manager is created on first use and kept in the shared state, so every cover download goes
// through one manager; NoLessSafeRedirectPolicy refuses redirects from https to http.
QNetworkAccessManager& MinecraftBridge::network()
{
    BridgeState& s = *m_state;
    if (!s.network) {
        s.network = new QNetworkAccessManager;
        s.network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *s.network;
}

// Results are cached under "id|size", e.g. "a1|96", and a cached none answers at once too. The id
// is looked up among known songs, then local songs, then streamed songs. A plain file path is read
// through CoverArt, and an http coverUrl is downloaded only when that read gave nothing.
QCoro::Task<std::optional<QByteArray>> MinecraftBridge::cover(QString id, int size)
{
    const QString key = id + QLatin1Char('|') + QString::number(size);
    // After each co_await, alive.expired() tells whether the bridge, and so m_state, is gone.
    const std::weak_ptr<BridgeState> alive = m_state;
    {
        const BridgeState& s = *m_state;
        if (const auto it = s.covers.constFind(key); it != s.covers.constEnd())
            co_return *it;
    }
    // A known song's streamUrl serves as the path; when it holds "://" it is not read as a file,
    // and the song still offers its coverUrl.
    std::optional<Song> song = findSong(id);
    QString path;
    if (song) {
        path = song->streamUrl;
    } else {
        const SettingsService& settings = m_settings;
        for (const LocalSong& local : settings.records().getLocalSongs()) {
            if (local.id == id) {
                path = local.path;
                break;
            }
        }
        // Streamed songs are consulted only when no local song matched, and only for their
        // coverUrl.
        if (path.isEmpty()) {
            const QHash<QString, Song> streamed = settings.collections().getStreamedSongs();
            if (streamed.contains(id))
                song = streamed.value(id);
        }
    }
    std::optional<QByteArray> bytes;
    if (!path.isEmpty() && !path.contains(QLatin1String("://"))) {
        auto loading = m_covers.load(path);
        bytes = co_await std::move(loading);
    }
    // If the bridge went during the file read, nothing more is done and nothing is cached.
    if (alive.expired())
        co_return std::nullopt;
    if ((!bytes || bytes->isEmpty()) && song && song->coverUrl && song->coverUrl->startsWith(QLatin1String("http"))) {
        auto fetching = download(*song->coverUrl);
        bytes = co_await std::move(fetching);
    }
    const std::optional<QByteArray> png = bytes && !bytes->isEmpty() ? squarePng(*bytes, size) : std::nullopt;
    // The bridge went during the download: the picture is still returned but cannot be cached.
    if (alive.expired())
        co_return png;
    BridgeState& s = *m_state;
    // Only a new key joins coverOrder, so a key another request filled meanwhile keeps one entry
    // and its place; a failure is stored as none and not retried.
    if (!s.covers.contains(key))
        s.coverOrder.push_back(key);
    s.covers.insert(key, png);
    // Oldest keys go first: the 301st distinct key removes the first one.
    while (s.coverOrder.size() > size_t(coverCacheSize)) {
        s.covers.remove(s.coverOrder.front());
        s.coverOrder.pop_front();
    }
    co_return png;
}

QCoro::Task<std::optional<QByteArray>> MinecraftBridge::download(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!HttpFetch::isFetchable(url))
        co_return std::nullopt;
    const BridgeState& s = *m_state;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer timeout aborts the reply once no data has flowed for idleMs.
    request.setTransferTimeout(s.idleMs);
    QPointer<QNetworkReply> reply = network().get(request);
    // The flag is shared with the timer's lambda so that a timer abort can be told apart
    // afterwards.
    auto refused = std::make_shared<bool>(false);
    Completion done;
    const auto refuse = [reply, refused] {
        *refused = true;
        if (reply)
            reply->abort();
    };
    // First the connection, then the head, must come in time.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, refuse);
    QObject::connect(reply, &QNetworkReply::requestSent, limit, [limit, ms = s.headMs] { limit->start(ms); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, limit, &QTimer::stop);
    CappedReplyBody capped(reply, maxDownloadBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done.resolve(); });
    // Either the end of the reply or its destruction wakes the coroutine, so it never waits on a
    // reply that went away.
    QObject::connect(reply, &QObject::destroyed, [done] { done.resolve(); });
    limit->start(s.connectMs);
    co_await done;
    if (!reply)
        co_return std::nullopt;
    // From here on the reply is released with deleteLater on every return.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A timer abort, a passed limit, a network error or any status but 200 (even 204) gives none.
    if (*refused || capped.passed() || reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    const QByteArray body = capped.take();
    // A cut Content-Length body counts as no picture.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, a header of 5000 with 4096 bytes received gives none.
    if (length.isValid() && length.toLongLong() != body.size())
        co_return std::nullopt;
    co_return body;
}

std::optional<QByteArray> MinecraftBridge::squarePng(const QByteArray& bytes, int size)
{
    QBuffer input;
    input.setData(bytes);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&input);
    const QSize full = reader.size();
    // Only the header size is read here, so a 8000×5000 picture (40,000,000 pixels, over
    // 33,554,432) is refused before decoding.
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * full.height() > maxCoverPixels || size < 1)
        return std::nullopt;
    const int side = std::min(full.width(), full.height());
    // The centred square is clipped: 300×200 gives side 200 at x 50, y 0.
    reader.setClipRect(QRect((full.width() - side) / 2, (full.height() - side) / 2, side, side));
    reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A reader that ignores the clip or scaled size is corrected here, so the result is always
    // size × size.
    if (image.size() != QSize(size, size))
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer output(&png);
    if (!output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG"))
        return std::nullopt;
    return png;
}
