#include "services/library/SyncChain.h"

#include <QCoroSignal>

QCoro::Task<> SyncChain::waitUntilEnded(quint64 ticket)
{
    while (m_ended < ticket)
        co_await qCoro(this, &SyncChain::ended);
}

void SyncChain::finish(quint64 ticket, qint64 nowUs)
{
    m_ended = std::max(m_ended, ticket);
    m_lastEndUs = nowUs;
    Q_EMIT ended();
}

void SyncChain::reset()
{
    m_queued = 0;
    m_ended = 0;
    m_lastEndUs.reset();
}
