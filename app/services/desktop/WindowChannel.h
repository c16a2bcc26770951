#pragma once

#include <QByteArray>
#include <QObject>
#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "channel/Value.h"
#include "services/desktop/WindowChannelError.h"

namespace tavix::channel {
class Endpoint;
}

// The app's side of the window channel `tavix/window`: sends calls to the host and receives
// the host's calls, among them the two events "windowHidden" and "media". Bytes from the host
// are handled from the event loop, never inside the host's send, so either side may call the
// other from any handler.
class WindowChannel : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(const uint8_t* data, size_t size)>;
    // Runs for every call of the host; the host's call is answered with an empty result once it
    // has finished (also when it throws).
    using CallHandler = std::function<QCoro::Task<>(QString method, tavix::channel::Value argument)>;

    WindowChannel();
    ~WindowChannel() override;

    // Joins the host: outgoing messages go to `send`. A new connection starts a new numbering.
    void connectHost(Sender send);
    // Leaves the host: every waiting call fails with NoHost; later calls fail at once.
    void disconnectHost();
    bool isConnected() const;

    // One message from the host; the bytes are copied.
    void receive(const uint8_t* data, size_t size);

    // Sends a call and gives the host's result; throws WindowChannelError otherwise.
    QCoro::Task<tavix::channel::Value> invoke(QString method, tavix::channel::Value argument = {});
    // Sends a call without waiting for it; whatever comes back is ignored.
    void post(const QString& method, tavix::channel::Value argument = {});

    void setCallHandler(CallHandler handler);

Q_SIGNALS:
    // The host's events, emitted before the call handler runs.
    void windowHidden(bool hidden);
    void mediaAction(const QString& action);

private:
    void deliver(const QByteArray& bytes);

    std::shared_ptr<tavix::channel::Endpoint> m_endpoint;
    CallHandler m_callHandler;
};
