#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>

class QSocketNotifier;

// One running copy per user: the first start holds a lock file and listens on a local socket,
// both in the user's private runtime folder; a later start asks it to show its window. Plain
// sockets under the event loop's notifiers: the host loads no network library at start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one copy; false when another one runs and has been asked
    // to show its window.
    bool claim();

Q_SIGNALS:
    void showRequested();

private:
    void listen();
    void onConnection();
    void onReadable(int fd);
    void drop(int fd);

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    int m_serverFd = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    struct Peer {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    std::map<int, Peer> m_peers;
};
