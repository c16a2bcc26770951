#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <memory>

// The one way the body of an answer from outside is read: it is taken off the reply as it
// streams in, and the reply is aborted as soon as its announced length or the bytes received
// pass `maxBytes`. The reply holds little meanwhile (the transfer waits while its small buffer is
// full), so a peer that sends without end costs no more than the cap. Made right after the
// request is sent, before the event loop runs; the reply is not owned and may go first.
class CappedReplyBody {
public:
    CappedReplyBody(QNetworkReply* reply, qint64 maxBytes);

    // Whether the cap refused the answer.
    bool passed() const { return m_state->passed; }
    // The body once the reply has finished (empty when the cap refused it); taken once.
    QByteArray take();

private:
    struct State {
        QByteArray body;
        bool passed = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
