// The entry the host calls: joins the window channel, creates the root container at once and
// starts the start-up body in the guarded zone, which fills the container with the root view.

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "services/common/Guard.h"
#include "app/StartUp.h"
#include "services/accounts/CrashReporter.h"
#include "app/ToolkitErrorHandler.h"
#include "channel/tavix_channel.h"
#include "services/common/AppPaths.h"
#include "services/store/PreferencesStore.h"
#include "services/desktop/WindowChannel.h"

namespace {

struct HostLink {
    TavixReceiveFn send = nullptr;
    void* context = nullptr;
};

HostLink g_host;
QPointer<QWidget> g_rootView;

void receiveFromHost(void*, const uint8_t* data, size_t size)
{
    WindowChannel::instance().receive(data, size);
}

void shutdownApp(void*)
{
    delete g_rootView.data();
    StartUp::release();
    ToolkitErrorHandler::uninstall();
    WindowChannel::instance().disconnectHost();
    PreferencesStore::resetShared();
    g_host = {};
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
    if (!args || args->struct_size < sizeof(TavixAppEntryArgs) || args->version != TAVIX_CHANNEL_VERSION)
        return 1;
    const TavixHostMessenger* messenger = args->messenger;
    if (!messenger || messenger->struct_size < sizeof(TavixHostMessenger) || !messenger->send_to_host)
        return 1;
    if (!connection || connection->struct_size < sizeof(TavixAppConnection))
        return 1;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;

    AppPaths::applyIdentity();
    g_host = HostLink{messenger->send_to_host, messenger->host_context};
    WindowChannel::instance().connectHost([](const uint8_t* data, size_t size) {
        if (g_host.send)
            g_host.send(g_host.context, data, size);
    });

    g_rootView = createRootContainer();
    QPointer<QWidget> container = g_rootView;
    Guard::setReporter([](const QString& error, const QString& stack) { CrashReporter::report(error, stack); });
    Guard::setErrorReporter([](std::exception_ptr error, const QString& stack) {
        CrashReporter::report(error, stack.isEmpty() ? std::nullopt : std::optional<QString>(stack));
    });
    Guard::run([container] { Guard::start(StartUp::launch(container)); });
    ToolkitErrorHandler::install();

    connection->version = TAVIX_CHANNEL_VERSION;
    connection->app_context = nullptr;
    connection->receive = &receiveFromHost;
    connection->shutdown = &shutdownApp;
    return 0;
}
