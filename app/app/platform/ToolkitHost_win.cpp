#include "app/platform/ToolkitHost.h"

#include <windows.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/DeferredDeletePump.h"
#include "app/platform/EmbeddedRootEvents.h"
#include "app/platform/WindowsTextEngine.h"
#include "channel/tavix_channel.h"
#include "services/desktop/HandOff.h"

namespace {

// Web addresses that the app opens go to the browser through the desktop shell: Qt's own way
// makes the browser our child, and the host ends its descendants when it closes.
class WebAddressHandOff : public QObject {
    Q_OBJECT
public:
    static constexpr const char* schemes[] = {"http", "https"};

public Q_SLOTS:
    void open(const QUrl& address) { HandOff::openWebAddress(address); }
};

// What the QApplication made here refers to for its whole life.
struct OwnToolkit {
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<DeferredDeletePump> pump;
    std::unique_ptr<WebAddressHandOff> webAddresses;
    QPointer<QWindow> hostView; // the host's view window, as Qt knows it
};

OwnToolkit* g_toolkit = nullptr;

// The folder of this library (data\ beside the program), where Qt's plug-in folders are.
QString libraryFolder()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&libraryFolder), &module))
        return {};
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), static_cast<int>(n)))
                .section(QLatin1Char('/'), 0, -2);
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

QString programPath()
{
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return QString::fromWCharArray(path.data(), static_cast<int>(n));
}

} // namespace

bool ToolkitHost::start(int argc, const char* const* argv)
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    auto toolkit = std::make_unique<OwnToolkit>();
    toolkit->arguments.push_back(programPath().toStdString());
    // A platform named in the environment is the user's choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        toolkit->arguments.emplace_back("-platform");
        toolkit->arguments.emplace_back(windowsTextPlatform);
    }
    for (int i = 0; i < argc; ++i)
        toolkit->arguments.emplace_back(argv && argv[i] ? argv[i] : "");
    for (std::string& argument : toolkit->arguments)
        toolkit->argv.push_back(argument.data());
    toolkit->argv.push_back(nullptr);
    toolkit->argc = static_cast<int>(toolkit->arguments.size());

    const QString folder = libraryFolder();
    if (!folder.isEmpty())
        QCoreApplication::addLibraryPath(folder);
    toolkit->application = std::make_unique<QApplication>(toolkit->argc, toolkit->argv.data());
    // Closing the host's window ends the program through the host, never through Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit->pump = std::make_unique<DeferredDeletePump>();
    toolkit->application->installNativeEventFilter(toolkit->pump.get());
    toolkit->webAddresses = std::make_unique<WebAddressHandOff>();
    for (const char* scheme : WebAddressHandOff::schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), toolkit->webAddresses.get(), "open");
    g_toolkit = toolkit.release();
    return true;
}

void ToolkitHost::placeRootView(QWidget* root, void* parentWindow)
{
    const auto parent = static_cast<HWND>(parentWindow);
    if (!root || !parent || !IsWindow(parent))
        return;
    QWindow* hostView = QWindow::fromWinId(reinterpret_cast<WId>(parent));
    if (!hostView)
        return;
    if (g_toolkit)
        g_toolkit->hostView = hostView;
    root->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    root->winId();
    root->windowHandle()->setParent(hostView);
    new EmbeddedRootEvents(root); // the root's child: it goes with the root
    // The host sizes the view in physical pixels and the child with it; Qt lays out in logical ones.
    RECT client{};
    GetClientRect(parent, &client);
    const qreal ratio = root->windowHandle()->devicePixelRatio();
    root->setGeometry(0, 0, static_cast<int>(std::lround((client.right - client.left) / ratio)),
        static_cast<int>(std::lround((client.bottom - client.top) / ratio)));
    root->show();
}

void ToolkitHost::rootViewFilled(QWidget* root)
{
    if (!root || !g_toolkit || !g_toolkit->hostView)
        return;
    // Laid out now: the paint that follows the showing draws the filled view in one go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    PostMessageW(
        reinterpret_cast<HWND>(g_toolkit->hostView->winId()), RegisterWindowMessageA(TAVIX_FIRST_FRAME_MESSAGE), 0, 0);
}

void ToolkitHost::finish()
{
    OwnToolkit* toolkit = g_toolkit;
    if (!toolkit)
        return;
    g_toolkit = nullptr;
    toolkit->application->removeNativeEventFilter(toolkit->pump.get());
    toolkit->pump.reset();
    for (const char* scheme : WebAddressHandOff::schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    toolkit->webAddresses.reset();
    // Like the end of an event loop: what is still posted goes with the application, undelivered.
    delete toolkit->hostView.data();
    toolkit->application.reset();
    delete toolkit;
}

#include "ToolkitHost_win.moc"
