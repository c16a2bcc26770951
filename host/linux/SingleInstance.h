#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running copy per user: the first start holds a lock file and listens on a local socket,
// both in the user's private runtime folder; a later start asks it to show its window.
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
    void onConnection();

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer m_server;
};
