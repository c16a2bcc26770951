#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The music folder, the library's sync and sorting, and the home screen's layout.
namespace PrefKeys {

inline const SettingKey<QString> musicDirectory{QStringLiteral("music_directory")};
inline const SettingKey<bool> libraryMigratedV2{QStringLiteral("library_migrated_v2"), false};
inline const SettingKey<bool> librarySyncEnabled{QStringLiteral("library_sync_enabled"), true};
// The library as last synced, kept as library_sync_<account>_<profile>.
inline const SettingKey<QString> librarySyncBase{QStringLiteral("library_sync")};
// The song keys of that base this device did not have when it applied it, kept as
// sync_unapplied_<account>_<profile>.
inline const SettingKey<QStringList> librarySyncUnapplied{QStringLiteral("sync_unapplied")};
inline const SettingKey<qint64> librarySort{QStringLiteral("library_sort")};
inline const SettingKey<QStringList> homeLayoutOrder{QStringLiteral("home_layout_v1_order")};
inline const SettingKey<QStringList> homeLayoutHidden{QStringLiteral("home_layout_v1_hidden")};

} // namespace PrefKeys
