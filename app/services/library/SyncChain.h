#pragma once

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// The queue of folder syncs that every music-folder service of one app shares: each sync
// takes a ticket and starts when the one before it has ended, so two walks never run at once.
class SyncChain : public QObject {
    Q_OBJECT
public:
    // The clock of the sync window in microseconds: a steady clock unless a test sets one.
    void setClock(std::function<qint64()> microsNow) { m_clock = std::move(microsNow); }
    qint64 nowUs() const;

    bool hasChain() const { return m_queued > 0; }
    quint64 lastQueued() const { return m_queued; }
    std::optional<qint64> lastEndUs() const { return m_lastEndUs; }

    quint64 enqueue() { return ++m_queued; }
    // Completes once every sync up to and including `ticket` has ended.
    QCoro::Task<> waitUntilEnded(quint64 ticket);
    void finish(quint64 ticket, qint64 nowUs);

    void reset();

Q_SIGNALS:
    void ended();

private:
    quint64 m_queued = 0;
    quint64 m_ended = 0;
    std::optional<qint64> m_lastEndUs;
    std::function<qint64()> m_clock;
};
