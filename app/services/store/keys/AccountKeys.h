#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The signed-in accounts; the accounts themselves are secrets.
namespace PrefKeys {

// The id of the account in use.
inline const SettingKey<QString> accountsActive{QStringLiteral("accounts_active")};
// The plain-text forms older builds kept; moved into the secret store when found.
inline const SettingKey<QString> accountsLegacy{QStringLiteral("accounts_v2")};
inline const SettingKey<QString> trustedDevicesLegacy{QStringLiteral("accounts_trusted_devices")};

} // namespace PrefKeys
