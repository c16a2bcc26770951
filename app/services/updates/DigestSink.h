#pragma once

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

// Collects a SHA-256 digest chunk by chunk and keeps the finished digest's text.
class DigestSink {
public:
    DigestSink() : m_hash(QCryptographicHash::Sha256) {}

    void add(QByteArrayView chunk) { m_hash.addData(chunk); }
    // Finishes the digest; later chunks are ignored.
    void close()
    {
        if (m_text.isEmpty())
            m_text = QString::fromLatin1(m_hash.result().toHex());
    }
    // Lower-case hexadecimal text, empty until closed.
    QString text() const { return m_text; }

private:
    QCryptographicHash m_hash;
    QString m_text;
};
