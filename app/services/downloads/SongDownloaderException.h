#pragma once

#include <QString>
#include <stdexcept>

// A download failure the downloader shows as the text of a localisation key: "dl_err_bad_link",
// "dl_err_spotify", "dl_err_empty", "dl_err_not_found", "dl_err_no_audio", "dl_err_timeout".
class SongDownloaderException : public std::runtime_error {
public:
    explicit SongDownloaderException(const QString& key) : std::runtime_error(key.toStdString()), m_key(key) {}
    QString key() const { return m_key; }

private:
    QString m_key;
};
