#include "app/platform/EmbeddedRootEvents.h"

#include <windows.h>

#include <QCoreApplication>
#include <QEvent>

EmbeddedRootEvents::EmbeddedRootEvents(QWidget* root) : QObject(root), m_root(root)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

namespace {

// When the keyboard rests on one of the native windows around the root view (the host's view or
// its window), the root view takes it.
void reclaimFocus(QWidget* root)
{
    const auto own = reinterpret_cast<HWND>(root->winId());
    const HWND focus = GetFocus();
    if (focus && focus != own && IsChild(focus, own) && IsWindowEnabled(own))
        SetFocus(own);
}

} // namespace

bool EmbeddedRootEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange && m_root)
        QCoreApplication::postEvent(m_root, new QEvent(QEvent::LanguageChange));
    if (watched == m_root && event->type() == QEvent::WindowUnblocked)
        reclaimFocus(m_root);
    return false;
}
