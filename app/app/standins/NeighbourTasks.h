#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DownloadService;
class LocaleController;
class PlayerService;
class SettingsService;

// Stand-in until onboarding is built: it completes at once and shows nothing.
inline QCoro::Task<> showOnboardingIfFirstRun(QWidget*, DownloadService*, SettingsService*, bool force = false)
{
    Q_UNUSED(force);
    co_return;
}

