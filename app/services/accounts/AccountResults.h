#pragma once

#include <QString>
#include <optional>

#include "models/account/AppUser.h"
#include "models/account/DownloadQuota.h"
#include "models/json/JsonText.h"

// The synchronised library as the service holds it.
struct LibraryRead {
    std::optional<nlohmann::ordered_json> library; // an object, or none
    qint64 rev = 0;
};

// A counted download: the quota after it and the ticket that refunds it.
struct QuotaConsumption {
    DownloadQuota quota;
    std::optional<QString> ticket;
};

// What the staff look-up, premium and role operations give back.
struct StaffLookup {
    DownloadQuota quota;
    AppUser user;
};
