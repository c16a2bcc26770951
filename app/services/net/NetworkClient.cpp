#include "services/net/NetworkClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

NetworkClient::~NetworkClient()
{
    // Deleted later: the last holder may be a request resuming from one of this client's replies.
    if (m_network)
        m_network->deleteLater();
}

QNetworkAccessManager& NetworkClient::http()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(QCoreApplication::instance());
    return *m_network;
}
