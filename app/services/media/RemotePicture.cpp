/*
 * Fetches remote pictures, and decodes bytes or files into images under fixed caps. fetch checks
 * the address, sends a GET on the given client, caps the body with CappedReplyBody and aborts the
 * reply on a single-shot timer; it returns only a complete 200 answer. The three decoders share
 * readCapped, which refuses empty or oversized sources before decoding. They differ only in how
 * they map the source size to the target size.
 */
#include "services/media/RemotePicture.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cmath>
#include <memory>

#include "services/media/JpegScan.h"
#include "services/net/HttpFetch.h"
#include "services/net/NetworkClient.h"
#include "services/net/CappedReplyBody.h"

namespace {

// Reads with the caps; `scaled` maps the source size to the decoded size.
template <typename Scale>
QImage readCapped(QIODevice* device, Scale scaled)
{
    QImageReader reader(device);
    reader.setAllocationLimit(RemotePicture::allocationLimitMb);
    const QSize size = reader.size();
    // The size comes from the header before any pixel is decoded. The product is widened to qint64
    // so that, for example, 70000 x 70000 cannot overflow int before it is compared.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > RemotePicture::maxSourcePixels)
        return {};
    const QSize target = scaled(size);
    // Scaling is requested only when it changes the size; a target equal to the source decodes at
    // full size.
    if (target.isValid() && target != size)
        reader.setScaledSize(target);
    const bool jpeg = reader.format() == "jpeg"; // forgotten once read
    QImage image = reader.read();
    // A JPEG that ends early still decodes, its missing part grey: that is a failed decode.
    if (!image.isNull() && jpeg && device->seek(0) && !JpegScan::isComplete(device->readAll()))
        return {};
    return image;
}

QSize fit(QSize size, int side)
{
    // A side of zero or less means no limit, and a picture already inside the square is never
    // enlarged; with side 300, 1200x800 becomes 300x200.
    if (side <= 0 || (size.width() <= side && size.height() <= side))
        return size;
    // expandedTo keeps at least one pixel per side: 10000x1 fitted to 300 would round to 300x0 and
    // becomes 300x1.
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

std::optional<QUrl> RemotePicture::webAddress(const std::optional<QString>& address)
{
    // The prefix test drops non-web strings before parsing; isFetchable then checks the scheme and
    // host exactly.
    if (!address || !address->startsWith(QLatin1String("http")))
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || !HttpFetch::isFetchable(url))
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QByteArray>> RemotePicture::fetch(
    std::shared_ptr<NetworkClient> client, QUrl url, int limitMs)
{
    if (!HttpFetch::isFetchable(url))
        co_return std::nullopt;
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        client->http().get(request), [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* r = reply.get();
    // Stops as soon as the picture would pass the cap, announced or not.
    CappedReplyBody capped(r, maxDownloadBytes);
    QTimer limit;
    limit.setSingleShot(true);
    // An abort finishes the reply with an error, so the wait below ends even when no answer comes.
    QObject::connect(&limit, &QTimer::timeout, r, &QNetworkReply::abort);
    limit.start(limitMs);
    auto answer = qCoro(r);
    auto finished = answer.waitForFinished();
    co_await std::move(finished);
    limit.stop();
    // Removes the reply's connections to itself, including the cap's handlers, before the reply is
    // inspected.
    QObject::disconnect(r, nullptr, r, nullptr);
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (capped.passed() || r->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    const QByteArray body = capped.take();
    // A chunked answer cut short can finish without an error; an announced length must match.
    const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > 0 && body.size() != announced)
        co_return std::nullopt;
    co_return body;
}

QImage RemotePicture::decodeAtWidth(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer must be open for reading before QImageReader can probe it, and readCapped's
    // seek(0) depends on it.
    buffer.open(QIODevice::ReadOnly);
    return readCapped(&buffer, [width](QSize size) {
        if (width <= 0 || width == size.width())
            return size;
        // The height follows the width in proportion, rounded and at least 1: 800x600 at width 400
        // gives 400x300.
        return QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width()))));
    });
}

QImage RemotePicture::decodeToFit(const QByteArray& bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readCapped(&buffer, [side](QSize size) { return fit(size, side); });
}

QImage RemotePicture::decodeFileToFit(const QString& path, int side)
{
    QFile file(path);
    // A file that cannot be opened gives a null image, the same as one that cannot be decoded.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readCapped(&file, [side](QSize size) { return fit(size, side); });
}
