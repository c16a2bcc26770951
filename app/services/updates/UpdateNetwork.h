#pragma once

#include <memory>

class QNetworkAccessManager;

// The HTTP client of the update check, the release notes and the installer download. Copies
// share one client, made at first use; a task holding a copy keeps the client until it ends.
class UpdateNetwork {
public:
    UpdateNetwork();
    QNetworkAccessManager& manager() const;

private:
    struct Client;
    std::shared_ptr<Client> m_client;
};
