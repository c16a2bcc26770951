#include "services/updates/UpdateNetwork.h"

#include <QNetworkAccessManager>

struct UpdateNetwork::Client {
    ~Client()
    {
        // The last holder may end inside one of the client's own reply signals.
        if (manager)
            manager->deleteLater();
    }
    QNetworkAccessManager* manager = nullptr;
};

UpdateNetwork::UpdateNetwork() : m_client(std::make_shared<Client>())
{}

QNetworkAccessManager& UpdateNetwork::manager() const
{
    if (!m_client->manager)
        m_client->manager = new QNetworkAccessManager;
    return *m_client->manager;
}
