#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

#include "services/media/CoverArt.h"
#include "services/media/CoverPalette.h"
#include "services/net/NetworkClient.h"

// The picture caches of one run of the program: the covers of local files and the colours of
// covers, with the HTTP client that fetches pictures from outside. Made before the first service or view that shows a picture and gone after the last;
// services are handed what they use, views deep in a page find it through a PictureScope.
class PictureCaches : public QObject {
    Q_OBJECT
public:
    explicit PictureCaches(QObject* parent = nullptr);
    ~PictureCaches() override;

    CoverArt& covers() { return m_covers; }
    CoverPalette& palettes() { return m_palettes; }

    // A picture from outside on this run's client (RemotePicture::fetch); a fetch still running
    // when these caches go ends on its own.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url, int limitMs);

Q_SIGNALS:
    // The cover of the file at `path` was changed by an override; an empty path stands for
    // every file.
    void coverChanged(const QString& path);

private:
    std::shared_ptr<NetworkClient> m_web = std::make_shared<NetworkClient>();
    CoverArt m_covers;
    CoverPalette m_palettes{m_covers, m_web};
};
