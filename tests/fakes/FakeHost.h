#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "channel/Endpoint.h"
#include "services/desktop/WindowChannel.h"

namespace tavix::test {

// An in-process host for the app's tests: joins a WindowChannel, records every message the
// app sends (raw and decoded), answers calls as told (an empty result unless told otherwise)
// and sends the host's events.
class FakeHost {
public:
    explicit FakeHost(WindowChannel& channel);
    ~FakeHost();

    void answer(const std::string& method, channel::Value result);
    void answerNotImplemented(const std::string& method);
    void answerError(const std::string& method, const std::string& code);
    // Calls of this method wait until `releaseHeld`.
    void hold(const std::string& method);
    void releaseHeld(channel::Value result = {});

    // Sends an event (a call of the host); the app's answer lands in `eventReplies`.
    void sendEvent(const std::string& method, channel::Value argument);
    // Hands the app raw bytes, as if the host had sent them.
    void sendRaw(const std::vector<uint8_t>& bytes);

    std::vector<channel::MethodCall> calls;
    std::vector<std::vector<uint8_t>> fromApp;
    std::vector<channel::Reply> eventReplies;

private:
    struct Answer {
        enum class Kind { Value, NotImplemented, Error, Hold } kind = Kind::Value;
        channel::Value value;
        std::string code;
    };

    WindowChannel& m_channel;
    channel::Endpoint m_endpoint;
    std::map<std::string, Answer> m_answers;
    std::vector<channel::Responder> m_held;
};

} // namespace tavix::test
