#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "channel/Endpoint.h"
#include "host/core/MethodTable.h"

namespace tavix::host {

// The host's end of the window channel: answers the app's calls from `methods` and sends the
// two events. Once closed (the window is going), nothing is sent any more, late answers included.
class HostChannel {
public:
    HostChannel(MethodTable methods, channel::Endpoint::SendBytes send);

    void receive(const uint8_t* data, size_t size);

    // Sends "windowHidden" only when the value differs from the last one sent (false at
    // first, so the first event that can go out is true).
    void notifyWindowHidden(bool hidden);
    // Sends "media" with an action word.
    void notifyMediaAction(const std::string& action);

    void close();
    bool isOpen() const { return m_endpoint.isOpen(); }
    bool lastWindowHiddenSent() const { return m_lastHiddenSent; }

private:
    MethodTable m_methods;
    channel::Endpoint m_endpoint;
    bool m_lastHiddenSent = false;
};

} // namespace tavix::host
