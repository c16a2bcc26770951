#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>
#include <coroutine>

// Wakes one waiting coroutine on any sign of life of a network reply (head, body bytes, error,
// finish), or after a time limit. The wake-up always comes from the event loop, never from
// inside the reply's own signal, and a burst of signals wakes it once. The owner keeps this
// object alive while a coroutine waits on it.
//
//     activity.follow(reply);
//     if (!reply->isFinished()) { const bool stirred = co_await activity.wait(20000); ... }
//
// A signal that came before the wait is not remembered: check the reply's state first.
class ReplyActivity : public QObject {
    Q_OBJECT
public:
    ReplyActivity();

    // Follows `reply` (none: nothing) instead of the previous one.
    void follow(QNetworkReply* reply);

    struct Wait {
        ReplyActivity* activity;
        int ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        // True when the reply stirred, false when the time ran out.
        bool await_resume() const noexcept { return activity->m_stirred; }
    };
    Wait wait(int ms) { return Wait{this, ms}; }

private:
    void stir();
    void resume(bool stirred);

    QTimer m_limit;
    std::coroutine_handle<> m_waiting;
    bool m_stirred = false;
    QMetaObject::Connection m_connections[3];
};
