#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A set of path keys (LibraryRecords::normPath) that makes no key text for ASCII paths: the
// key's hash is taken from the path as it stands, and texts are compared only when two hashes
// meet. Scans and clean-up hold one key for every record of the library.
class PathKeySet {
public:
    void reserve(qsizetype count);
    // Adds the path's key; false when that key was already in.
    bool insert(const QString& path);
    bool contains(const QString& path) const;
    qsizetype size() const { return m_paths.size(); }

    // The hash of normPath(path).
    static size_t keyHash(const QString& path);
    // normPath(a) == normPath(b).
    static bool sameKey(const QString& a, const QString& b);

private:
    QHash<size_t, qsizetype> m_lastOfHash; // hash -> the path added last with it
    QList<QString> m_paths;                // as given (shared, not copied)
    QList<qsizetype> m_previous;           // per path: the one before it with its hash, or -1
};
