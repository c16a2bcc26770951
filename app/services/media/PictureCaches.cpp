#include "services/media/PictureCaches.h"

#include "services/media/RemotePicture.h"

PictureCaches::PictureCaches(QObject* parent) : QObject(parent)
{}

PictureCaches::~PictureCaches() = default;

QCoro::Task<std::optional<QByteArray>> PictureCaches::fetch(QUrl url, int limitMs)
{
    return RemotePicture::fetch(m_web, std::move(url), limitMs);
}
