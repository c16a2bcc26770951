/*
 * Declares three text keys for the server address, the default server and the saved servers, none
 * with a default.
 */
#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The music server.
namespace PrefKeys {

inline const SettingKey<QString> serverAddress{QStringLiteral("server_address")};
inline const SettingKey<QString> defaultServer{QStringLiteral("default_server")};
inline const SettingKey<QString> savedServers{QStringLiteral("saved_servers")};

} // namespace PrefKeys
