#pragma once

class QNetworkAccessManager;

// The one HTTP client of the update check, the release notes and the installer download: they
// are static operations without an owner of their own, so the client belongs to the application.
class UpdateNetwork {
public:
    static QNetworkAccessManager& manager();
};
