#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DownloadService;
class LocaleController;
class PlayerService;
class SettingsService;

// Stand-ins until release notes and the update check are built: each completes at once and
// shows nothing.
inline QCoro::Task<> showWhatsNewIfUpdated(QWidget*)
{
    co_return;
}

class UpdateService {
public:
    static QCoro::Task<> checkOnStartup(QPointer<QWidget> stackContext)
    {
        Q_UNUSED(stackContext);
        co_return;
    }
};
