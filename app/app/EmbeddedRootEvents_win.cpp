/*
 * Watches every event of the application and, when the application itself gets LanguageChange,
 * posts a new one to the root view. Returning false lets every event continue on its normal way.
 */
#include "app/EmbeddedRootEvents.h"

#include <QCoreApplication>
#include <QEvent>

EmbeddedRootEvents::EmbeddedRootEvents(QWidget* root) : QObject(root), m_root(root)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool EmbeddedRootEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange && m_root)
        QCoreApplication::postEvent(m_root, new QEvent(QEvent::LanguageChange));
    return false;
}
