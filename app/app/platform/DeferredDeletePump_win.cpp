/*
 * Drives deferred deletion on Windows from the native messages to Qt's dispatcher window. The
 * filter posts a first-step event at most once while a pass is pending; event answers it by
 * posting the second step, and the second step clears the flag and runs deleteDeferred. The filter
 * never swallows a message.
 */
#include "app/platform/DeferredDeletePump.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Deleting an object may hand others to deleteLater; a few passes take those too.
constexpr int kMaxPasses = 8;

QEvent::Type firstStep()
{
    // Registered once on first call; the two steps get distinct types.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type secondStep()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

bool DeferredDeletePump::nativeEventFilter(const QByteArray& eventType, void*, qintptr*)
{
    // While a pass is pending later messages add nothing, and returning false lets every message
    // through to Qt.
    if (m_queued || eventType != QByteArrayLiteral("windows_dispatcher_MSG"))
        return false;
    m_queued = true;
    QCoreApplication::postEvent(this, new QEvent(firstStep()));
    return false;
}

bool DeferredDeletePump::event(QEvent* event)
{
    if (event->type() == firstStep()) {
        QCoreApplication::postEvent(this, new QEvent(secondStep()));
        return true;
    }
    if (event->type() != secondStep())
        return QObject::event(event);
    // Cleared before deleting, so a message arriving during the pass can start the next one.
    m_queued = false;
    deleteDeferred();
    return true;
}

void DeferredDeletePump::deleteDeferred()
{
    // A null receiver delivers the pending deletions of every object; a deletion may post more, so
    // passes repeat up to eight times, and any left wait for the next message.
    for (int pass = 0; pass < kMaxPasses; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
