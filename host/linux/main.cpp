// Tavix Music on Linux: one copy per user, a frameless window, and the app library from
// data/ beside the program, joined over the window channel.

#include <QApplication>
#include <QTimer>
#include <string>
#include <thread>
#include <vector>

#include "AppLibrary.h"
#include "HostWindow.h"
#include "SingleInstance.h"
#include "process/ChildProcesses.h"

int main(int argc, char** argv)
{
    // The app gets the arguments as they came, without the program path.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    // The app library loads while the toolkit connects to the display; joined before its entry.
    std::jthread preloading([] { AppLibrary::preload(AppLibrary::pathBesideProgram()); });

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    // Descendants whose parent ends are re-parented to us, so the tear-down still finds them.
    becomeChildSubreaper();
    QTimer reaper;
    QObject::connect(&reaper, &QTimer::timeout, [] { reapDetachedChildren(); });
    reaper.start(30000);

    HostWindow window;
    AppLibrary library;
    library.setMessageHandler([&window](const QByteArray& bytes) { window.receiveFromApp(bytes); });
    preloading.join();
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
