// The entry of the Windows host program.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "host/win32/EntryArguments.h"
#include "host/win32/HostWindow.h"
#include "host/win32/OpenDebugConsole.h"
#include "host/win32/SingleInstance.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/process/ChildProcesses.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    using namespace tavix;
    // Libraries come only from the system folder and the program's own; never the working folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    SetDllDirectoryW(L"");

    auto instance = std::make_unique<win32::SingleInstance>();
    if (instance->anotherIsRunning()) {
        win32::SingleInstance::showRunningCopy();
        return 0;
    }

    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        win32::openDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Before the app starts anything: its tools end with the program, however it ends.
    win32::holdChildrenInJob();

    engine::EngineProject project = engine::EngineProject::forDataFolder(L"data", win32::entryArguments());

    auto window = std::make_unique<win32::HostWindow>(std::move(project));
    if (!window->open(L"Tavix Music", {10, 10}, {1280, 720})) {
        window.reset();
        return 1;
    }
    window->setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        window->noteInput(message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
        window->finishQuitIfAsked();
        // The loop ends with the window, whichever loop saw its WM_QUIT: a modal loop that runs
        // when the window goes (a menu's, a dialog's) can take the message for itself.
        if (!window->handle())
            break;
    }

    CoUninitialize();
    instance.reset();
    window.reset();
    return 0;
}
