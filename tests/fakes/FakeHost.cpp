/*
 * Plays the host side of a WindowChannel in tests. Bytes the app sends come in through the
 * connectHost callback, are kept raw in fromApp and are decoded by a channel::Endpoint. That
 * endpoint records each call and answers it from a table keyed by method name. Bytes going the
 * other way, from sendEvent or sendRaw, go into the channel's receive. Held responders wait until
 * releaseHeld.
 */
#include "fakes/FakeHost.h"

namespace tavix::test {

using channel::MethodCall;
using channel::Reply;
using channel::Responder;
using channel::Value;

FakeHost::FakeHost(WindowChannel& channel)
    : m_channel(channel),
      m_endpoint([this](const std::vector<uint8_t>& bytes) { m_channel.receive(bytes.data(), bytes.size()); })
{
    // Methods with no configured answer get a success with no value.
    m_endpoint.setCallHandler([this](const MethodCall& call, Responder responder) {
        calls.push_back(call);
        const auto it = m_answers.find(call.method);
        if (it == m_answers.end()) {
            responder.success();
            return;
        }
        switch (it->second.kind) {
        case Answer::Kind::Value: responder.success(it->second.value); break;
        case Answer::Kind::NotImplemented: responder.notImplemented(); break;
        case Answer::Kind::Error: responder.error(it->second.code); break;
        // Keeping the responder leaves the app's call unanswered until releaseHeld.
        case Answer::Kind::Hold: m_held.push_back(std::move(responder)); break;
        }
    });
    // Raw bytes are stored before decoding, so fromApp also holds messages the endpoint cannot
    // parse.
    m_channel.connectHost([this](const uint8_t* data, size_t size) {
        fromApp.emplace_back(data, data + size);
        m_endpoint.receive(data, size);
    });
}

FakeHost::~FakeHost()
{
    // Disconnecting first stops the channel from calling into this object while the held
    // responders and the endpoint are torn down.
    m_channel.disconnectHost();
    m_held.clear();
    m_endpoint.close();
}

void FakeHost::answer(const std::string& method, Value result)
{
    // The map is keyed by method, so the latest answer set for a method replaces any earlier one.
    m_answers[method] = Answer{Answer::Kind::Value, std::move(result), {}};
}

void FakeHost::answerNotImplemented(const std::string& method)
{
    m_answers[method] = Answer{Answer::Kind::NotImplemented, {}, {}};
}

void FakeHost::answerError(const std::string& method, const std::string& code)
{
    m_answers[method] = Answer{Answer::Kind::Error, {}, code};
}

void FakeHost::hold(const std::string& method)
{
    m_answers[method] = Answer{Answer::Kind::Hold, {}, {}};
}

void FakeHost::releaseHeld(Value result)
{
    // Taking the list first means a responder that triggers a new held call adds to a fresh list
    // instead of the one being looped over.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& responder : held)
        responder.success(result);
}

void FakeHost::sendEvent(const std::string& method, Value argument)
{
    m_endpoint.call(method, std::move(argument), [this](const Reply& reply) { eventReplies.push_back(reply); });
}

void FakeHost::sendRaw(const std::vector<uint8_t>& bytes)
{
    // This skips the endpoint's encoding, so malformed bytes reach the app unchanged.
    m_channel.receive(bytes.data(), bytes.size());
}

} // namespace tavix::test
