/*
 * Keeps the ticket counters of the sync queue: enqueue hands out rising tickets, finish records
 * the highest ended ticket and its time, and waiters wake on the ended signal and check again.
 */
#include "services/library/SyncChain.h"

#include <QCoroSignal>
#include <chrono>

qint64 SyncChain::nowUs() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    // Steady: a wall clock set back must not hold the sync window open.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QCoro::Task<> SyncChain::waitUntilEnded(quint64 ticket)
{
    // Loops because an end may belong to an earlier ticket; it returns at once if the ticket has
    // already ended.
    while (m_ended < ticket) {
        auto nextEnd = qCoro(this, &SyncChain::ended);
        co_await std::move(nextEnd);
    }
}

void SyncChain::finish(quint64 ticket, qint64 nowUs)
{
    // max keeps m_ended from going back when tickets finish out of order.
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
