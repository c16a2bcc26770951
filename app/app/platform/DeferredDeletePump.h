#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Deletes the objects given to deleteLater when no Qt event loop runs. Qt deletes them only from
// inside QEventLoop::exec, or when asked for that event type: under a host's own message loop,
// which serves Qt's dispatcher without entering exec, they would pile up for ever. Each message
// to Qt's dispatcher window (which every posted event, deleteLater's among them, wakes) queues
// one pass in two steps: the first, delivered with the events queued by then, queues the
// second behind every one of them, so an object goes after the events posted before it was
// handed over, as under exec (a message may arrive before the code that hands it over runs).
class DeferredDeletePump : public QObject, public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Delivers every deferred deletion due now, those that deleting others posts included.
    static void deleteDeferred();

protected:
    bool event(QEvent* event) override;

private:
    bool m_queued = false;
};
