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

// The progress of the running download, for views outside the downloader (the side
// navigation). The composition root owns the one the window shows; the downloader panel is its
// only writer. UI thread only.
//
//     progress.update(true, 0.25);
//     progress.status();                                   // {true, 0.25}
//     progress.listen(this, [](DownloaderStatus s) { ... }); // now, then on change
class DownloaderProgress : public QObject {
    Q_OBJECT
public:
    explicit DownloaderProgress(QObject* parent = nullptr) : QObject(parent) {}

    DownloaderStatus status() const { return m_status; }
    // Sets (busy, fraction when busy, else none); listeners hear of it only when the pair
    // differs from the current one.
    void update(bool busy, std::optional<double> fraction);

    // Calls `reader` with the current pair at once and again after every change, while
    // `context` lives.
    QMetaObject::Connection listen(QObject* context, std::function<void(DownloaderStatus)> reader);

Q_SIGNALS:
    // Readers re-read status().
    void changed();

private:
    DownloaderStatus m_status;
};
