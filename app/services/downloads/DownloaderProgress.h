#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <optional>

// The pair the downloader publishes: whether a song download runs and how far it is.
struct DownloaderStatus {
    bool busy = false;
    std::optional<double> fraction; // 0..1; none when unknown, always none while not busy

    bool operator==(const DownloaderStatus&) const = default;
};

// Process-wide progress of the running download, for views outside the downloader (the side
// navigation). The downloader panel is its only writer. UI thread only.
//
//     DownloaderProgress::update(true, 0.25);
//     DownloaderProgress::status();                       // {true, 0.25}
//     DownloaderProgress::listen(this, [](DownloaderStatus s) { ... }); // now, then on change
class DownloaderProgress : public QObject {
    Q_OBJECT
public:
    static DownloaderStatus status();
    // Sets (busy, fraction when busy, else none); listeners hear of it only when the pair
    // differs from the current one.
    static void update(bool busy, std::optional<double> fraction);

    // The notifier of `changed`; readers re-read status().
    static DownloaderProgress& instance();
    // Calls `reader` with the current pair at once and again after every change, while
    // `context` lives.
    static QMetaObject::Connection listen(QObject* context, std::function<void(DownloaderStatus)> reader);

    // Back to (false, none) without notifying (tests only).
    static void reset();

Q_SIGNALS:
    void changed();

private:
    DownloaderProgress() = default;
    DownloaderStatus m_status;
};
