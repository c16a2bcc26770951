#include "app/platform/ToolkitErrorHandler.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <cstring>

#include "services/common/CrashLog.h"
#include "services/common/Guard.h"

namespace {

// Qt has one message handler for the process, and so one handler it replaced.
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
thread_local bool t_inside = false;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (ToolkitErrorHandler::isError(type, context.category) && !t_inside) {
        t_inside = true; // a message raised while logging takes the plain path
        const QString message = qFormatLogMessage(type, context, text);
        CrashLog::logCrash(message, QString());
        if (!ToolkitErrorHandler::isImageLoading(context.category)) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread() || type == QtFatalMsg)
                Guard::report(message, QString());
            else
                QMetaObject::invokeMethod(
                    app, [message] { Guard::report(message, QString()); }, Qt::QueuedConnection);
        }
        t_inside = false;
    }
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

void ToolkitErrorHandler::install()
{
    if (g_installed)
        return;
    // Qt takes a plain function as its message handler, so the handler and the previous one it
    // passes on to are process-wide; it reports through the guarded zone's one sink.
    g_previous = qInstallMessageHandler(handleMessage);
    g_installed = true;
}

void ToolkitErrorHandler::uninstall()
{
    if (!g_installed)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
}

bool ToolkitErrorHandler::isError(QtMsgType type, const char* category)
{
    if (type == QtFatalMsg)
        return true; // it ends the process
    if (type != QtCriticalMsg || !category)
        return false;
    static constexpr char own[] = "tavix";
    if (std::strncmp(category, own, sizeof(own) - 1) != 0)
        return false;
    const char next = category[sizeof(own) - 1];
    return next == '\0' || next == '.';
}

bool ToolkitErrorHandler::isImageLoading(const char* category)
{
    static constexpr char imageIo[] = "qt.gui.imageio";
    if (!category || std::strncmp(category, imageIo, sizeof(imageIo) - 1) != 0)
        return false;
    const char next = category[sizeof(imageIo) - 1];
    return next == '\0' || next == '.';
}
