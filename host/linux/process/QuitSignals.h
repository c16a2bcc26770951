#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (a logout, a shutdown, `kill`, Ctrl+C in a
// terminal) into `quitRequested` on the event loop, so they take the same way out as closing
// the window. The handler only writes a byte to a pipe; the loop reads it.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches SIGTERM, SIGINT and SIGHUP for the life of the object; one per process.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void quitRequested(int signal);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
