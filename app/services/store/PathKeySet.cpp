#include "services/store/PathKeySet.h"

#include <QVarLengthArray>

#include "services/store/SettingsService.h"

namespace {

// The end of a path without its trailing separators.
qsizetype keyEnd(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1] == QLatin1Char('/') || path[end - 1] == QLatin1Char('\\')))
        --end;
    return end;
}

// One character of an ASCII path as its key holds it.
char16_t keyChar(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + (u'a' - u'A'));
    return c == u'\\' ? u'/' : c;
}

bool isAscii(const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

size_t PathKeySet::keyHash(const QString& path)
{
    // For ASCII the key is the path with its letters lowered, "\" as "/" and the trailing
    // separators cut, so it is hashed as it is read; other paths take the full lowering.
    const qsizetype end = keyEnd(path);
    QVarLengthArray<char16_t, 512> key(end);
    const QChar* from = path.constData();
    char16_t seen = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = from[i].unicode();
        seen |= c;
        key[i] = keyChar(c);
    }
    if (seen >= 0x80)
        return qHash(QStringView(LibraryRecords::normPath(path)));
    return qHash(QStringView(key.constData(), end));
}

bool PathKeySet::sameKey(const QString& a, const QString& b)
{
    if (!isAscii(a) || !isAscii(b))
        return LibraryRecords::normPath(a) == LibraryRecords::normPath(b);
    const qsizetype end = keyEnd(a);
    if (keyEnd(b) != end)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        if (keyChar(a[i].unicode()) != keyChar(b[i].unicode()))
            return false;
    }
    return true;
}

void PathKeySet::reserve(qsizetype count)
{
    m_lastOfHash.reserve(count);
    m_paths.reserve(count);
    m_previous.reserve(count);
}

bool PathKeySet::contains(const QString& path) const
{
    for (qsizetype i = m_lastOfHash.value(keyHash(path), -1); i >= 0; i = m_previous[i]) {
        if (sameKey(m_paths[i], path))
            return true;
    }
    return false;
}

bool PathKeySet::insert(const QString& path)
{
    const size_t hash = keyHash(path);
    const auto last = m_lastOfHash.find(hash);
    const qsizetype head = last == m_lastOfHash.end() ? -1 : *last;
    for (qsizetype i = head; i >= 0; i = m_previous[i]) {
        if (sameKey(m_paths[i], path))
            return false;
    }
    if (head < 0)
        m_lastOfHash.insert(hash, m_paths.size());
    else
        *last = m_paths.size();
    m_previous.append(head);
    m_paths.append(path);
    return true;
}
