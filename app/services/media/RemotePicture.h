#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QUrl>
#include <memory>
#include <optional>

class NetworkClient;

// The one way pictures from outside are fetched and decoded (cover addresses of songs, the
// backdrop's network image): http and https only, a size cap on the download, a limit on the
// whole exchange, and a pixel cap and allocation limit on decoding.
class RemotePicture {
public:
    static constexpr qint64 maxDownloadBytes = 8LL * 1024 * 1024;
    static constexpr qint64 maxSourcePixels = 40LL * 1000 * 1000;
    static constexpr int allocationLimitMb = 256;

    // The address when it is http or https with a host; none otherwise.
    static std::optional<QUrl> webAddress(const std::optional<QString>& address);

    // The body of a 200 answer that arrived whole within `limitMs` and under the cap; none on
    // any failure (never throws). The fetch holds `client` until it ends. UI thread only.
    static QCoro::Task<std::optional<QByteArray>> fetch(std::shared_ptr<NetworkClient> client, QUrl url, int limitMs);

    // Decodes at `width` pixels wide (height in proportion; 0 keeps the size). A null image for
    // bytes that are not a picture or would decode to more than maxSourcePixels. Any thread.
    static QImage decodeAtWidth(const QByteArray& bytes, int width);
    // Decodes to fit inside `side` x `side`, keeping the aspect ratio, never enlarging.
    static QImage decodeToFit(const QByteArray& bytes, int side);
    // The same for a file.
    static QImage decodeFileToFit(const QString& path, int side);
};
