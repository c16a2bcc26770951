#include "host/core/HostChannel.h"

#include "host/core/WindowChannelHandler.h"

namespace tavix::host {

HostChannel::HostChannel(HostActions& actions, channel::Endpoint::SendBytes send) : m_endpoint(std::move(send))
{
    m_endpoint.setCallHandler([&actions](const channel::MethodCall& call, channel::Responder responder) {
        WindowChannelHandler(actions, call, std::move(responder));
    });
}

void HostChannel::receive(const uint8_t* data, size_t size)
{
    m_endpoint.receive(data, size);
}

void HostChannel::NotifyWindowHidden(bool hidden)
{
    if (hidden == m_lastHiddenSent || !m_endpoint.isOpen())
        return;
    m_lastHiddenSent = hidden;
    m_endpoint.call("windowHidden", channel::Value(hidden));
}

void HostChannel::NotifyMediaAction(const std::string& action)
{
    if (m_endpoint.isOpen())
        m_endpoint.call("media", channel::Value(action));
}

void HostChannel::close()
{
    m_endpoint.close();
}

} // namespace tavix::host
