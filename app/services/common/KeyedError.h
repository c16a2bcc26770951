#pragma once

#include <QString>
#include <stdexcept>

// A failure the user is told about by the text of a localisation key. Where a hosted service
// answers with an error text of its own, that text stands in the key's place and shows as it is
// (L::ofRuntimeKey gives back a text that names no key). Screens turn one into text with
// L::ofFailure.
class KeyedError : public std::runtime_error {
public:
    explicit KeyedError(const QString& key) : std::runtime_error(key.toStdString()), m_key(key) {}

    const QString& key() const { return m_key; }

private:
    QString m_key;
};
