#pragma once

#include <QString>

// The music server.
namespace PrefKeys {

inline const QString serverAddress = QStringLiteral("server_address");
inline const QString defaultServer = QStringLiteral("default_server");
inline const QString savedServers = QStringLiteral("saved_servers");

} // namespace PrefKeys
