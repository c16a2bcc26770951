// Tavix Music on Linux: one copy per user, a frameless window, and the app library from
// data/ beside the program, joined over the window channel.

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QThread>
#include <QTimer>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "AppLibrary.h"
#include "HomeFolder.h"
#include "HostWindow.h"
#include "SingleInstance.h"
#include "process/ChildProcesses.h"
#include "process/QuitSignals.h"

int main(int argc, char** argv)
{
    // Before any thread reads the environment.
    fillInHomeFromUserDatabase();
    // The app gets the arguments as they came, without the program path.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    // While the toolkit connects to the display, on two threads: the app library loads, and
    // fontconfig reads its configuration and font caches, which the first text drawn would
    // otherwise wait for. Both are done before the app's entry.
    std::latch fontconfigReady(1);
    // The toolkit takes the first thread that touches it for the main one, and sends events
    // through application-wide filters (the app's shortcut keys) only on that thread: touch it
    // here before the app library's static initialisers run on the loading thread.
    QThread::currentThread();
    std::jthread preloading([] { AppLibrary::preload(AppLibrary::pathBesideProgram()); });
    // Apart from the library's load, which holds the loader's lock that the toolkit also needs.
    std::jthread fontconfigReading([&fontconfigReady] {
        FcInit();
        fontconfigReady.count_down();
    });

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Showing the window opens the session bus for the accessibility bridge and waits for it;
    // opened on the side while the window is built, it is ready by then.
    std::jthread busOpening([] { QDBusConnection::sessionBus(); });

    SingleInstance instance;
    if (!instance.claim())
        return 0;
    // The toolkit lists every installed font on the first text; listed on the side (the font
    // database is shared between threads) while the window and the app's first page are built.
    std::jthread fontListing([&fontconfigReady] {
        fontconfigReady.wait();
        QFontDatabase::families();
    });

    // Descendants whose parent ends are re-parented to us, so the tear-down still finds them.
    becomeChildSubreaper();
    QTimer reaper;
    QObject::connect(&reaper, &QTimer::timeout, [] { reapDetachedChildren(); });
    reaper.start(30000);

    HostWindow window;
    // A logout, a shutdown or `kill` ends the program as closing the window does: descendants
    // first, then the app in order, and exit status 0.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, [&window] { window.quit(); });
    AppLibrary library;
    library.setMessageHandler([&window](const QByteArray& bytes) { window.receiveFromApp(bytes); });
    preloading.join();
    fontconfigReady.wait();
    // The app's keychain opens the secret service's client library on the main thread when it first
    // reads the accounts, which can come before the first paint. Opened on the side while the app
    // builds its first page, when the toolkit has loaded its plugins, it is found loaded.
    std::jthread secretsLoading([] { dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL); });
    if (!library.start(AppLibrary::defaultPath(), arguments))
        return 1;
    window.connectApp([&library](const std::vector<uint8_t>& bytes) { library.deliver(bytes); });
    QObject::connect(&window, &HostWindow::closing, [&library] { library.shutdown(); });
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &HostWindow::showFromSecondStart);

    window.adoptRootView();
    window.show();
    const int code = QApplication::exec();
    library.shutdown();
    return code;
}
