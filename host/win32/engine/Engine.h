#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/tavix_channel.h"
#include "host/win32/engine/EngineMessenger.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/engine/PluginRegistrar.h"

namespace tavix::engine {

// The UI engine: loads the app library of the project by its absolute path in the program's
// folder, starts it through its C entry with the project's arguments and the view window that
// its root view fills, and carries the window channel between it and the host. The app's
// toolkit is served by the host's message loop. Failures are reported on the error stream.
class Engine {
public:
    // No engine when the library is missing, lacks its entry or does not start.
    static std::unique_ptr<Engine> start(const EngineProject& project, HWND viewWindow);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    EngineMessenger& messenger() { return *m_messenger; }

    // Ends the app once (the destructor does it too): nothing more is delivered either way.
    void shutdownApp();

    // A registrar for the named plug-in; the same one for the same name.
    PluginRegistrar* registrarForPlugin(const std::string& name);
    const std::vector<std::unique_ptr<PluginRegistrar>>& registrars() const { return m_registrars; }

    // The engine draws with the system's fonts as they are when it draws; nothing is cached.
    void reloadSystemFonts() {}

    // Top-level window messages that the engine wants for itself: none yet.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    Engine() = default;

    HMODULE m_library = nullptr;
    std::unique_ptr<EngineMessenger> m_messenger;
    TavixAppConnection m_connection{};
    bool m_started = false; // until the app has shut down
    bool m_appRan = false;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
};

// The DPI of a monitor (96 = 100 %); 96 when it cannot be read.
UINT monitorDpi(HMONITOR monitor);

// After a console has been allocated: the engine's error stream writes again.
void resyncOutputStreams();

} // namespace tavix::engine
