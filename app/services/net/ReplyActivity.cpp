/*
 * Lets a coroutine wait until the followed reply shows any activity or a single-shot idle limit
 * passes, whichever comes first; m_stirred records which of the two resumed it. One waiting handle
 * is held at a time.
 */
#include "services/net/ReplyActivity.h"

ReplyActivity::ReplyActivity()
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { resume(false); });
}

void ReplyActivity::follow(QNetworkReply* reply)
{
    // Drops the previous reply's connections, so only the latest reply can wake the waiter.
    for (QMetaObject::Connection& c : m_connections)
        disconnect(c);
    if (!reply)
        return;
    m_connections[0] = connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyActivity::stir);
    m_connections[1] = connect(reply, &QNetworkReply::readyRead, this, &ReplyActivity::stir);
    m_connections[2] = connect(reply, &QNetworkReply::finished, this, &ReplyActivity::stir);
}

void ReplyActivity::Wait::await_suspend(std::coroutine_handle<> waiting)
{
    activity->m_waiting = waiting;
    activity->m_stirred = false;
    activity->m_limit.start(qMax(ms, 0));
}

void ReplyActivity::stir()
{
    // Resumes through the event loop, outside the reply's signal, and only when something waits;
    // activity with no waiter is not remembered.
    if (m_waiting)
        QMetaObject::invokeMethod(
            this, [this] { resume(true); }, Qt::QueuedConnection);
}

void ReplyActivity::resume(bool stirred)
{
    // Guards against a queued resume that arrives after the timer has already resumed the waiter.
    if (!m_waiting)
        return;
    m_limit.stop();
    m_stirred = stirred;
    // The handle is cleared before resuming, so a new wait begun by the resumed coroutine is not
    // wiped out.
    std::exchange(m_waiting, {}).resume();
}
