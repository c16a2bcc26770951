#include "services/media/PictureCaches.h"

PictureCaches::PictureCaches(QObject* parent) : QObject(parent)
{}

PictureCaches::~PictureCaches() = default;
