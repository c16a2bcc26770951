#pragma once

#include <QPointer>

class QNetworkAccessManager;

// An HTTP client that the requests of one owner share. Whoever holds it keeps it alive, so a
// request still running when its owner goes ends on the same client; the manager goes with the
// last holder. UI thread only.
class NetworkClient {
public:
    NetworkClient() = default;
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // Made on the first request; the application takes it if nothing else did first.
    QNetworkAccessManager& http();

private:
    QPointer<QNetworkAccessManager> m_network;
};
