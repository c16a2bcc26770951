#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The music folder, the library's sync and sorting, and the home screen's layout.
namespace PrefKeys {

inline const QString musicDirectory = QStringLiteral("music_directory");
inline const SettingKey<bool> libraryMigratedV2{QStringLiteral("library_migrated_v2"), false};
inline const SettingKey<bool> librarySyncEnabled{QStringLiteral("library_sync_enabled"), true};
inline const QString librarySort = QStringLiteral("library_sort");
inline const QString homeLayoutOrder = QStringLiteral("home_layout_v1_order");
inline const QString homeLayoutHidden = QStringLiteral("home_layout_v1_hidden");

} // namespace PrefKeys
