#pragma once

#include <QByteArray>
#include <QObject>
#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "channel/Value.h"
#include "channel/WindowContract.h"
#include "services/desktop/WindowChannelError.h"

namespace tavix::channel {
class Endpoint;
}

// The app's side of the window channel `tavix/window`: sends calls to the host and receives
// the host's calls, among them the two events "windowHidden" and "media". The app calls the host
// through the typed `call` and `post` of the contract (channel/WindowContract.h). Bytes from the
// host are handled from the event loop, never inside the host's send, so either side may call
// the other from any handler.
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

    // Sends a method of the contract and gives its reply; throws WindowChannelError otherwise (a
    // reply of another kind is the error "bad_reply").
    template <class Method>
    QCoro::Task<typename Method::Reply> call(Method method);
    // Sends a method of the contract without waiting for it; whatever comes back is ignored.
    template <class Method>
    requires requires { typename Method::Reply; }
    void post(const Method& method) { post(nameOf<Method>(), tavix::window::encodeArgument(method)); }

    // The name a message of the contract goes by.
    template <class Message>
    static QString nameOf()
    {
        return QString::fromUtf8(Message::name.data(), static_cast<qsizetype>(Message::name.size()));
    }

    // The untyped forms: a call by name with its argument as it goes over the channel.
    QCoro::Task<tavix::channel::Value> invoke(QString method, tavix::channel::Value argument = {});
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

template <class Method>
QCoro::Task<typename Method::Reply> WindowChannel::call(Method method)
{
    const QString name = nameOf<Method>();
    auto invoking = invoke(name, tavix::window::encodeArgument(method));
    const tavix::channel::Value result = co_await std::move(invoking);
    std::optional<typename Method::Reply> reply = tavix::window::decodeReply<Method>(result);
    if (!reply)
        throw WindowChannelError(WindowChannelError::Kind::Error, name, QStringLiteral("bad_reply"));
    co_return std::move(*reply);
}
