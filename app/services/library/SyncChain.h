#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>

// The queue of folder syncs that every music-folder service of one app shares: each sync
// takes a ticket and starts when the one before it has ended, so two walks never run at once.
class SyncChain : public QObject {
    Q_OBJECT
public:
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
};
