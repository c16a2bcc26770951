#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// An M3U file that cannot be read, or an entry that cannot be decoded.
class M3uError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry line of an M3U file, with the "#EXTINF" label that came right before it.
struct M3uEntry {
    QString location; // as written, or the path a "file:///" address names
    std::optional<QString> title;
};

// Reads the entries of an M3U file. Stateless and free of the library, so it can be fed any bytes.
class M3uParser {
public:
    // Every entry line in order; throws M3uError when a file address cannot be decoded.
    static QList<M3uEntry> parse(const QByteArray& bytes);
    // The text of an M3U file: UTF-8 when valid, else ISO-8859-1.
    static QString decodeText(const QByteArray& bytes);
    // The path a "file:" address names; throws M3uError on non-ASCII text, a broken escape or
    // escapes that are not UTF-8.
    static QString decodeFileAddress(const QString& entry);
};
