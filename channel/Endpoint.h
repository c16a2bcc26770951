#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/MethodCall.h"
#include "channel/Reply.h"
#include "channel/Responder.h"
#include "channel/Value.h"

namespace tavix::channel {

// One side of the window channel: numbers outgoing calls, matches replies to them by id (they
// may come back in any order), hands incoming calls to the call handler in arrival order and
// sends their answers. Bytes leave through `send`; bytes from the peer come in through
// `receive`. Single-threaded: every member is called on one thread.
class Endpoint {
public:
    using SendBytes = std::function<void(const std::vector<uint8_t>& bytes)>;
    using ReplyHandler = std::function<void(const Reply& reply)>;
    using CallHandler = std::function<void(const MethodCall& call, Responder responder)>;

    explicit Endpoint(SendBytes send);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // Sends a call; `onReply` runs once with its reply, or with the error "channel_closed" when
    // the endpoint closes first. An empty handler sends without waiting (an event); its reply
    // is dropped. Answers the call's id.
    uint32_t call(std::string method, Value argument, ReplyHandler onReply = {});

    // Without a handler every incoming call is answered as not implemented.
    void setCallHandler(CallHandler handler);

    // One message from the peer. Malformed bytes are dropped (a call whose id could be read is
    // answered with the error "bad_message"); answers whether the message was well formed.
    bool receive(const uint8_t* data, size_t size);
    bool receive(const std::vector<uint8_t>& bytes) { return receive(bytes.data(), bytes.size()); }

    // Fails every pending call with "channel_closed"; afterwards nothing is sent or received.
    void close();
    bool isOpen() const;
    size_t pendingCalls() const;

private:
    std::shared_ptr<EndpointState> m_state;
};

} // namespace tavix::channel
