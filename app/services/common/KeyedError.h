#pragma once

#include <QString>
#include <stdexcept>

// A failure the user is told about by the text of a localisation key. Where a hosted service
// answers with an error text of its own, that text stands in the key's place (isPeerText): it is
// looked up like a key, since the service may answer with one of the table's, and otherwise
// shows as it is. Screens turn one into text with L::ofFailure.
class KeyedError : public std::runtime_error {
public:
    // One of our own keys.
    explicit KeyedError(const QString& key) : KeyedError(key, false) {}

    // The key, or the peer's own text when isPeerText().
    const QString& key() const { return m_key; }
    // True when key() is what a peer answered rather than a key of ours: never compare such a
    // text against our keys.
    bool isPeerText() const { return m_fromPeer; }

protected:
    KeyedError(const QString& key, bool fromPeer)
        : std::runtime_error(key.toStdString()), m_key(key), m_fromPeer(fromPeer)
    {}

private:
    QString m_key;
    bool m_fromPeer = false;
};
