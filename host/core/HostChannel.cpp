/*
 * Wraps an Endpoint. Incoming bytes go to the endpoint, whose call handler passes each call and
 * its responder to the MethodTable, and the two events go out as calls named after the event with
 * its encoded argument.
 */
#include "host/core/HostChannel.h"

namespace tavix::host {

namespace {

template <class Event>
void send(channel::Endpoint& endpoint, const Event& event)
{
    endpoint.call(std::string(Event::name), window::encodeArgument(event));
}

} // namespace

HostChannel::HostChannel(MethodTable methods, channel::Endpoint::SendBytes send)
    : m_methods(std::move(methods)), m_endpoint(std::move(send))
{
    // The handler captures `this`, so the calls it receives are answered from this object's own
    // table.
    m_endpoint.setCallHandler([this](const channel::MethodCall& call, channel::Responder responder) {
        m_methods.answer(call, std::move(responder));
    });
}

void HostChannel::receive(const uint8_t* data, size_t size)
{
    m_endpoint.receive(data, size);
}

void HostChannel::notifyWindowHidden(bool hidden)
{
    // m_lastHiddenSent changes only when an event really goes out. With it false, notify(false)
    // sends nothing, notify(true) sends, and a second notify(true) sends nothing.
    if (hidden == m_lastHiddenSent || !m_endpoint.isOpen())
        return;
    m_lastHiddenSent = hidden;
    send(m_endpoint, window::WindowHidden{.hidden = hidden});
}

void HostChannel::notifyMediaAction(const std::string& action)
{
    // Unlike the hidden event, repeated actions are each sent, with no check against the last one.
    if (m_endpoint.isOpen())
        send(m_endpoint, window::Media{.action = action});
}

void HostChannel::close()
{
    m_endpoint.close();
}

} // namespace tavix::host
