#pragma once

#include <QCoroTask>
#include <QString>

#include "services/store/SettingsService.h"

class DownloadService;
class QWidget;

// Shows the first-run dialog over `context` (not closed by the barrier or Escape) and waits for
// it, then records that it was shown. Unless forced, nothing is shown once it was, and an
// installation that has seen a version before only records it. Never fails.
QCoro::Task<> showOnboardingIfFirstRun(
    QWidget* context, DownloadService* downloads, SettingsService settings, bool force = false);
