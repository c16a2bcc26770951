#pragma once

#include <QString>

// The music folder, the library's sync and sorting, and the home screen's layout.
namespace PrefKeys {

inline const QString musicDirectory = QStringLiteral("music_directory");
inline const QString libraryMigratedV2 = QStringLiteral("library_migrated_v2");
inline constexpr bool libraryMigratedV2Default = false;
inline const QString librarySyncEnabled = QStringLiteral("library_sync_enabled");
inline constexpr bool librarySyncEnabledDefault = true;
inline const QString librarySort = QStringLiteral("library_sort");
inline const QString homeLayoutOrder = QStringLiteral("home_layout_v1_order");
inline const QString homeLayoutHidden = QStringLiteral("home_layout_v1_hidden");

} // namespace PrefKeys
