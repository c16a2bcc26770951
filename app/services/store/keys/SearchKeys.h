#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// Music search.
namespace PrefKeys {

// The plain-text Spotify credentials older builds kept; moved into the secret store when found.
inline const SettingKey<QString> spotifyClientIdLegacy{QStringLiteral("spotify_client_id")};
inline const SettingKey<QString> spotifyClientSecretLegacy{QStringLiteral("spotify_client_secret")};

} // namespace PrefKeys
