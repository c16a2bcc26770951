#include "app/root/RootKeyFilter.h"

#include <QKeyEvent>

#include "app/root/TavixMusicApp.h"
#include "services/common/IgnoredError.h"

RootKeyFilter::RootKeyFilter(TavixMusicApp* root) : QObject(root), m_root(root)
{}

bool RootKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets' presses: the same press reaches the filter once per receiver while Qt
    // passes it up the parents, and the decision never depends on the receiver.
    if (event->type() != QEvent::KeyPress || !m_root || !watched->isWidgetType())
        return false;
    try {
        return m_root->onKey(static_cast<QKeyEvent*>(event));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "nothing may leave an event handler");
        return false;
    }
}
