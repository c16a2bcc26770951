#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>

// spotDL's output lines as the runner reads them: names not found, names still downloading,
// provider errors, the download counter and the error lines. Pure: no process involved.
class SpotdlOutput {
public:
    std::function<void(int)> onCount;
    std::function<void(const QString&)> onLine;

    // One output line (either channel): trimmed, empty ones ignored.
    void handleLine(const QString& line);

    const QStringList& errors() const { return m_errors; }
    const QStringList& notFound() const { return m_notFound; }
    const QStringList& pending() const { return m_pending; }
    const QStringList& providerErrors() const { return m_providerErrors; }
    int count() const { return m_count; }

    QStringList failedNames() const { return failedNames(m_notFound, m_pending, m_providerErrors); }
    // Not-found names, then names still pending, without empties, repeats and names that a
    // longer candidate starts with; the provider-error addresses only when nothing is pending.
    static QStringList failedNames(
        const QStringList& notFound, const QStringList& pending, const QStringList& providerErrors);

private:
    QStringList m_errors;
    QStringList m_notFound;
    QStringList m_pending;        // insertion order, no repeats
    QStringList m_providerErrors; // insertion order, no repeats
    int m_count = 0;
};

// Bytes of one output channel into lines: UTF-8 decoded across reads (a character split
// between two reads stays whole), split on "\n"; finish() gives a last line without "\n".
class SpotdlLineReader {
public:
    QStringList feed(const QByteArray& bytes);
    QStringList finish();

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_pending;
};
