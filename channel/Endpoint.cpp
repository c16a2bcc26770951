/*
 * Implements the endpoint and its responders over one EndpointState that the endpoint owns through
 * a shared_ptr and each Responder reaches through a weak_ptr. Outgoing calls take the next id, and
 * their reply handlers wait in `pending` until `receive` matches a reply by id or `close` fails
 * them. Incoming calls are decoded in `receive` and passed to the call handler with a Responder,
 * whose answer goes back through the same `write` gate.
 */
#include "channel/Endpoint.h"

#include <map>

#include "channel/Codec.h"
#include "channel/DecodeError.h"

namespace tavix::channel {

// State shared between the endpoint and every responder it has created, so a responder that
// outlives the endpoint can still find out whether anything is left to write to.
struct EndpointState {
    Endpoint::SendBytes send;
    Endpoint::CallHandler callHandler;
    std::map<uint32_t, Endpoint::ReplyHandler> pending;
    uint32_t nextId = 1;
    bool open = true;

    void write(const std::vector<uint8_t>& bytes)
    {
        // The single exit for bytes: once closed, or with no send function, every write is
        // dropped.
        if (open && send)
            send(bytes);
    }
};

Responder::Responder(std::weak_ptr<EndpointState> state, uint32_t id)
    : m_state(std::move(state)), m_id(id), m_answered(false)
{}

Responder::Responder(Responder&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id), m_answered(other.m_answered)
{
    // Marking the moved-from responder as answered keeps its destructor from sending "unanswered"
    // for a call it no longer owns.
    other.m_answered = true;
}

Responder& Responder::operator=(Responder&& other) noexcept
{
    if (this != &other) {
        // The call held before the assignment would otherwise lose its only responder, so its
        // caller gets "unanswered" now.
        if (!m_answered)
            answer(Reply::error(m_id, kErrorUnanswered));
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        m_answered = other.m_answered;
        other.m_answered = true;
    }
    return *this;
}

Responder::~Responder()
{
    if (!m_answered)
        answer(Reply::error(m_id, kErrorUnanswered));
}

void Responder::success(Value result)
{
    answer(Reply::success(m_id, std::move(result)));
}

void Responder::error(std::string code, std::string message, Value details)
{
    answer(Reply::error(m_id, std::move(code), std::move(message), std::move(details)));
}

void Responder::notImplemented()
{
    answer(Reply::notImplemented(m_id));
}

void Responder::answer(const Reply& reply)
{
    if (m_answered)
        return;
    // Set before writing, so an answer attempted from inside `send` is ignored.
    m_answered = true;
    // Fails once the endpoint is gone; the reply is then dropped.
    if (auto state = m_state.lock())
        state->write(encodeMessage(reply));
}

Endpoint::Endpoint(SendBytes send) : m_state(std::make_shared<EndpointState>())
{
    m_state->send = std::move(send);
}

Endpoint::~Endpoint()
{
    close();
}

uint32_t Endpoint::call(std::string method, Value argument, ReplyHandler onReply)
{
    const uint32_t id = m_state->nextId++;
    // Id 0 is never issued: after 4294967295 the counter wraps to 0 and is moved to 1.
    if (m_state->nextId == 0)
        m_state->nextId = 1;
    // A closed endpoint still uses up an id and runs the handler at once, before returning.
    if (!m_state->open) {
        if (onReply)
            onReply(Reply::error(id, kErrorChannelClosed));
        return id;
    }
    if (onReply)
        m_state->pending[id] = std::move(onReply);
    // Registered before sending: a peer may answer from inside `send`.
    m_state->write(encodeMessage(MethodCall{id, std::move(method), std::move(argument)}));
    return id;
}

void Endpoint::setCallHandler(CallHandler handler)
{
    m_state->callHandler = std::move(handler);
}

bool Endpoint::receive(const uint8_t* data, size_t size)
{
    if (!m_state->open)
        return false;
    Message message;
    try {
        message = decodeMessage(data, size);
    } catch (const DecodeError&) {
        // Answer a broken call whose header is readable, so its caller is not left waiting.
        if (size >= 5 && data[0] == 0x01) {
            // The id follows the kind byte (0x01 is a call) in little-endian order; bytes 01 2A 00
            // 00 00 give id 42.
            const uint32_t id = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8
                | static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
            m_state->write(encodeMessage(Reply::error(id, kErrorBadMessage)));
        }
        return false;
    }

    if (auto* call = std::get_if<MethodCall>(&message)) {
        Responder responder(m_state, call->id);
        // The copy stays alive for the whole invocation even if the stored handler is replaced
        // meanwhile.
        CallHandler handler = m_state->callHandler; // the handler may replace itself
        if (handler)
            handler(*call, std::move(responder));
        else
            responder.notImplemented();
        return true;
    }

    const Reply& reply = std::get<Reply>(message);
    auto it = m_state->pending.find(reply.id);
    if (it == m_state->pending.end())
        return true; // an event's reply, or a second answer: nobody waits for it
    // Removed before the handler runs, so a reply or `close` that happens inside it cannot run the
    // same handler again.
    ReplyHandler handler = std::move(it->second);
    m_state->pending.erase(it);
    handler(reply);
    return true;
}

void Endpoint::close()
{
    if (!m_state->open)
        return;
    // Cleared first, so calls made by the failing handlers are answered "channel_closed" instead
    // of joining `pending`.
    m_state->open = false;
    auto pending = std::move(m_state->pending);
    // A moved-from map is only valid and unspecified, so it is emptied explicitly.
    m_state->pending.clear();
    for (auto& [id, handler] : pending)
        handler(Reply::error(id, kErrorChannelClosed));
}

bool Endpoint::isOpen() const
{
    return m_state->open;
}

size_t Endpoint::pendingCalls() const
{
    return m_state->pending.size();
}

} // namespace tavix::channel
