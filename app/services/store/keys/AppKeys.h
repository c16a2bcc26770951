#pragma once

#include <QString>

#include "services/store/SettingKey.h"

// The first-run guide, versions and updates, crash reports, the downloader's notice and the
// release notes kept in the store.
namespace PrefKeys {

// Set once the first-run guide has been shown (or was not needed); never cleared.
inline const SettingKey<bool> onboardingDone{QStringLiteral("onboarding_done_v2"), false};
// The running version of the last start; the first-run guide only looks at its presence.
inline const SettingKey<QString> lastSeenVersion{QStringLiteral("last_seen_version")};
inline const SettingKey<QString> updateSkipVersion{QStringLiteral("update_skip_version")};
inline const SettingKey<QString> changelogCache{QStringLiteral("changelog_cache")};
inline const SettingKey<bool> crashReportsEnabled{QStringLiteral("crash_reports_enabled"), true};
inline const SettingKey<bool> downloaderDisclaimer{QStringLiteral("song_downloader_disclaimer_v1"), false};

} // namespace PrefKeys
