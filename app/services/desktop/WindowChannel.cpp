/*
 * Bridges the host's byte channel to Qt coroutines. connectHost wraps the send function in an
 * Endpoint. receive queues incoming bytes to this object's thread, and deliver hands them to the
 * endpoint. invoke turns a call into an awaited reply and maps failures to WindowChannelError
 * kinds; post sends without waiting. Host calls first raise the hidden-window and media signals,
 * then go to the installed handler, whose run always answers success.
 */
#include "services/desktop/WindowChannel.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <optional>

#include "channel/Endpoint.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"

using tavix::channel::Endpoint;
using tavix::channel::MethodCall;
using tavix::channel::Reply;
using tavix::channel::Responder;
using tavix::channel::Value;

namespace {

// Where one waiting call's reply lands; resumes the waiting coroutine.
struct PendingReply {
    std::optional<Reply> reply;
    std::coroutine_handle<> waiter;

    // If the reply arrives before the coroutine suspends, await_ready sees it and no suspension
    // happens. The waiter is emptied before resuming, so it is resumed at most once.
    void complete(Reply r)
    {
        reply = std::move(r);
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct ReplyAwaiter {
    // Shared by the endpoint's reply callback and the awaiter, so either may finish first.
    std::shared_ptr<PendingReply> pending;
    bool await_ready() const noexcept { return pending->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    Reply await_resume() { return std::move(*pending->reply); }
};

// Arguments are taken by value because the handler runs after the endpoint's callback has
// returned.
QCoro::Task<> runHandler(
    WindowChannel::CallHandler handler, QString method, Value argument, std::shared_ptr<Responder> responder)
{
    try {
        auto handling = handler(std::move(method), std::move(argument));
        co_await std::move(handling);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a failing handler still owes the host its empty answer");
    }
    // Success is answered whether or not the handler threw, so the host never sees a handler's
    // error.
    responder->success();
}

} // namespace

WindowChannel::WindowChannel() = default;

WindowChannel::~WindowChannel()
{
    disconnectHost();
}

void WindowChannel::connectHost(Sender send)
{
    // Any earlier endpoint is closed first, so a reconnect never leaves two endpoints.
    disconnectHost();
    m_endpoint = std::make_shared<Endpoint>(
        [send = std::move(send)](const std::vector<uint8_t>& bytes) { send(bytes.data(), bytes.size()); });
    m_endpoint->setCallHandler([this](const MethodCall& call, Responder responder) {
        using namespace tavix::window;
        if (call.method == WindowHidden::name) {
            // An argument that does not decode gives a default WindowHidden.
            Q_EMIT windowHidden(decodeArgument<WindowHidden>(call.argument).value_or(WindowHidden{}).hidden);
        } else if (call.method == Media::name) {
            // A media argument that does not decode raises no signal.
            if (const std::optional<Media> media = decodeArgument<Media>(call.argument))
                Q_EMIT mediaAction(QString::fromStdString(media->action));
        }
        // With no handler the call is answered at once; the signals above have already fired.
        if (!m_callHandler) {
            responder.success();
            return;
        }
        // Moved into a shared pointer so that it outlives this callback while the handler runs.
        auto shared = std::make_shared<Responder>(std::move(responder));
        Guard::start(runHandler(m_callHandler, QString::fromStdString(call.method), call.argument, shared));
    });
}

void WindowChannel::disconnectHost()
{
    // The member is cleared before close, so code run during the close sees the channel as
    // disconnected.
    if (auto endpoint = std::exchange(m_endpoint, nullptr))
        endpoint->close();
}

bool WindowChannel::isConnected() const
{
    return m_endpoint != nullptr;
}

void WindowChannel::receive(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes are copied because data is not held after return, and delivery is queued to this
    // object's thread.
    QMetaObject::invokeMethod(
        this, [this, bytes] { deliver(bytes); }, Qt::QueuedConnection);
}

void WindowChannel::deliver(const QByteArray& bytes)
{
    // Held for the whole delivery: a handler may disconnect the channel.
    const std::shared_ptr<Endpoint> endpoint = m_endpoint;
    if (endpoint)
        endpoint->receive(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

QCoro::Task<Value> WindowChannel::invoke(QString method, Value argument)
{
    // No endpoint means the call fails as NoHost.
    if (!m_endpoint)
        throw WindowChannelError(WindowChannelError::Kind::NoHost, method);
    auto pending = std::make_shared<PendingReply>();
    m_endpoint->call(
        method.toStdString(), std::move(argument), [pending](const Reply& reply) { pending->complete(reply); });
    // A named awaiter (see Guard.h).
    ReplyAwaiter awaiter{pending};
    // When the reply has already landed, this does not suspend.
    const Reply reply = co_await awaiter;
    switch (reply.kind) {
    case Reply::Kind::Success: co_return reply.result;
    case Reply::Kind::NotImplemented: throw WindowChannelError(WindowChannelError::Kind::NotImplemented, method);
    case Reply::Kind::Error: break;
    }
    // A closed channel is reported as NoHost, the same as having no endpoint, so callers treat
    // both alike.
    if (reply.errorCode == tavix::channel::kErrorChannelClosed)
        throw WindowChannelError(WindowChannelError::Kind::NoHost, method);
    throw WindowChannelError(WindowChannelError::Kind::Error, method, QString::fromStdString(reply.errorCode),
        QString::fromStdString(reply.errorMessage));
}

void WindowChannel::post(const QString& method, Value argument)
{
    // While disconnected, the message is silently dropped.
    if (m_endpoint)
        m_endpoint->call(method.toStdString(), std::move(argument));
}

void WindowChannel::setCallHandler(CallHandler handler)
{
    // Host calls already running keep the handler they were given, since runHandler takes it by
    // value.
    m_callHandler = std::move(handler);
}
