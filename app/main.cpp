// The entry the host calls: joins the window channel, creates the root container at once and
// starts the start-up body in the guarded zone, which fills the container with the root view.

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "services/common/Guard.h"
#include "app/start/FailedWriteNotice.h"
#include "app/platform/NativeFaultLog.h"
#include "app/start/StartUp.h"
#include "services/accounts/CrashReporter.h"
#include "app/platform/ToolkitErrorHandler.h"
#include "app/platform/ToolkitHost.h"
#include "channel/tavix_channel.h"
#include "services/common/AppPaths.h"
#include "services/common/CrashLog.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/desktop/WindowChannel.h"
#include "widgets/kit/controls/ControlInput.h"

namespace {

// Everything of one run of the app: the host's connection hands it back to `receive` and
// `shutdown` as their context, so nothing of it is global. The preferences store opens in the
// application-support folder of the identity applied before the session is made.
struct AppSession {
    // First, so it sees every widget of the run polished.
    ControlInput input;
    WindowChannel channel;
    PreferencesStore store{PreferencesStore::defaultFilePath()};
    LibraryChanges changes;
    StartUp startUp{channel, store, changes};
    QPointer<QWidget> rootView;
};

void receiveFromHost(void* context, const uint8_t* data, size_t size)
{
    static_cast<AppSession*>(context)->channel.receive(data, size);
}

void shutdownApp(void* context)
{
    auto* session = static_cast<AppSession*>(context);
    delete session->rootView.data();
    session->startUp.release();
    ToolkitErrorHandler::uninstall();
    session->channel.disconnectHost();
    Guard::clearSink();
    delete session;
    ToolkitHost::finish();
}

// The container the host adopts right after the entry returns; the root view comes into it
// when the start-up body has finished.
QWidget* createRootContainer()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("tavixRootView"));
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    return root;
}

} // namespace

extern "C" Q_DECL_EXPORT int32_t tavix_app_main(const TavixAppEntryArgs* args, TavixAppConnection* connection)
{
    if (!args || args->struct_size < TAVIX_APP_ENTRY_ARGS_MIN_SIZE || args->version != TAVIX_CHANNEL_VERSION)
        return 1;
    void* parentWindow = args->struct_size >= sizeof(TavixAppEntryArgs) ? args->parent_window : nullptr;
    const TavixHostMessenger* messenger = args->messenger;
    if (!messenger || messenger->struct_size < sizeof(TavixHostMessenger) || !messenger->send_to_host)
        return 1;
    if (!connection || connection->struct_size < sizeof(TavixAppConnection))
        return 1;
    if (!ToolkitHost::start(args->argc, args->argv))
        return 1;

    AppPaths::applyIdentity();
    auto* session = new AppSession;
    session->channel.connectHost([send = messenger->send_to_host, host = messenger->host_context](
                                     const uint8_t* data, size_t size) { send(host, data, size); });

    session->rootView = createRootContainer();
    ToolkitHost::placeRootView(session->rootView, parentWindow);
    QPointer<QWidget> container = session->rootView;
    // The session's crash reporter is the zone's sink while the session lasts.
    CrashReporter* reporter = session->startUp.crashReporter();
    Guard::setSink([reporter, container](const EscapedError& escaped) {
        if (FailedWriteNotice::handle(escaped.error, container))
            return;
        if (escaped.error)
            reporter->report(escaped.error, escaped.stack.isEmpty() ? std::nullopt : std::optional(escaped.stack));
        else
            reporter->reportText(escaped.message, escaped.stack);
    });
    Guard::run([container, session] { Guard::start(session->startUp.launch(container)); });
    ToolkitErrorHandler::install();
    // Stays after the shutdown: a fault while the host ends is logged too (the library stays
    // loaded once it ran).
    NativeFaultLog::install(CrashLog::path());

    connection->version = TAVIX_CHANNEL_VERSION;
    connection->app_context = session;
    connection->receive = &receiveFromHost;
    connection->shutdown = &shutdownApp;
    return 0;
}
