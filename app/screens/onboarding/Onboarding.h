#pragma once

#include <QCoroTask>
#include <QString>

class MusicFolderService;
class SettingsService;
class QWidget;

namespace Onboarding {
// Set once the first-run dialog has been shown (or was not needed); never cleared.
inline const QString doneKey = QStringLiteral("onboarding_done_v2");
// Written by the release-notes check; here only its presence counts.
inline const QString lastSeenVersionKey = QStringLiteral("last_seen_version");
} // namespace Onboarding

// Shows the first-run dialog over `context` (not closed by the barrier or Escape) and waits for
// it, then records that it was shown. Unless forced, nothing is shown once it was, and an
// installation that has seen a version before only records it. Never fails.
QCoro::Task<> showOnboardingIfFirstRun(QWidget* context, MusicFolderService* downloads, SettingsService* settings,
    bool force = false);
