#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "channel/Value.h"

namespace tavix::channel {

struct EndpointState;
struct Reply;

// Answers one call from the peer, exactly once. Move-only; answering twice does nothing, and a
// responder dropped unanswered sends the error "unanswered" so the caller never waits forever.
// An answer after the endpoint has closed is dropped.
class Responder {
public:
    Responder(Responder&& other) noexcept;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void success(Value result = {});
    void error(std::string code, std::string message = {}, Value details = {});
    void notImplemented();

    bool answered() const { return m_answered; }
    uint32_t callId() const { return m_id; }

private:
    friend class Endpoint;
    Responder(std::weak_ptr<EndpointState> state, uint32_t id);
    void answer(const Reply& reply);

    std::weak_ptr<EndpointState> m_state;
    uint32_t m_id = 0;
    bool m_answered = true;
};

} // namespace tavix::channel
