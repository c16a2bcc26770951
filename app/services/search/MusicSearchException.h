#pragma once

#include <QString>
#include <stdexcept>

// A failed song search, as the text of a localisation key: "dl_search_error", "dl_err_timeout",
// "dl_spotify_bad_keys" or "dl_search_too_large".
class MusicSearchException : public std::runtime_error {
public:
    explicit MusicSearchException(const QString& key) : std::runtime_error(key.toStdString()), m_key(key) {}
    QString key() const { return m_key; }

private:
    QString m_key;
};
