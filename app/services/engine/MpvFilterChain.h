#pragma once

#include <QString>
#include <utility>

// The books of mpv's audio-filter chain: the chain in force, the last one refused (it is not
// tried again), and where the entry was when the chain last changed (the place an entry that a
// refused chain silenced goes on from).
class MpvFilterChain {
public:
    // A chain refused once is refused again: the entries would each fail to start for it.
    bool refusedBefore(const QString& chain) const { return !chain.isEmpty() && chain == m_refused; }
    // Refused before mpv saw it; the chain in force before goes too.
    void refuse(const QString& chain)
    {
        m_refused = chain;
        m_inForce.clear();
    }
    void set(const QString& chain, double at)
    {
        m_inForce = chain;
        m_changedAt = at;
    }
    // mpv could not build the chain in force, and it goes; false when none was in force.
    bool refuseInForce()
    {
        if (m_inForce.isEmpty())
            return false;
        m_refused = std::exchange(m_inForce, QString());
        return true;
    }
    bool inForce() const { return !m_inForce.isEmpty(); }
    double changedAt() const { return m_changedAt; }
    void entryStarted() { m_changedAt = 0; }

private:
    QString m_inForce;
    QString m_refused;
    double m_changedAt = 0;
};
