/*
 * Emits coverChanged whenever the cover cache reports an override, for as long as these caches
 * live, and sends picture fetches through the shared client.
 */
#include "services/media/PictureCaches.h"

#include "services/media/RemotePicture.h"

PictureCaches::PictureCaches(QObject* parent) : QObject(parent)
{
    m_covers.setChangeObserver([this](const QString& path) { Q_EMIT coverChanged(path); });
}

PictureCaches::~PictureCaches()
{
    // Cleared so the cover cache, destroyed after this body runs, cannot call back into this
    // object's signal.
    m_covers.setChangeObserver(nullptr);
}

QCoro::Task<std::optional<QByteArray>> PictureCaches::fetch(QUrl url, int limitMs)
{
    return RemotePicture::fetch(m_web, std::move(url), limitMs);
}
