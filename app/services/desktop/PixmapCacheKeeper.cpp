#include "services/desktop/PixmapCacheKeeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstring>

PixmapCacheKeeper::PixmapCacheKeeper(QObject* parent) : QObject(parent)
{
    // The cache is an object of Qt's own with its trim timer as its only timer: it is known by its
    // first timer event, then watched alone.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool PixmapCacheKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Timer)
        return false;
    if (!m_found) {
        if (std::strcmp(watched->metaObject()->className(), "QPMCache") != 0)
            return false;
        m_found = true;
        QCoreApplication::instance()->removeEventFilter(this);
        watched->installEventFilter(this);
    }
    return true;
}
