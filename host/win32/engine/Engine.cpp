#include "host/win32/engine/Engine.h"

#include <shellscalingapi.h>

#include <iostream>

#include "host/win32/engine/ProgramFolder.h"

namespace tavix::engine {

std::unique_ptr<Engine> Engine::start(const EngineProject& project, HWND viewWindow)
{
    const std::wstring libraryPath = resolveInProgramFolder(project.libraryPath);
    if (libraryPath.empty()) {
        std::cerr << "engine: the application library path is not inside the program's folder\n";
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine());
    // Only the library's own folder and the system folder are searched for its dependencies.
    engine->m_library =
        LoadLibraryExW(libraryPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!engine->m_library) {
        const DWORD error = GetLastError();
        std::cerr << "engine: cannot load the application library (error " << error << ")\n";
        return nullptr;
    }
    const std::string entryName = project.entrypoint.empty() ? TAVIX_APP_ENTRY_NAME : project.entrypoint;
    auto entry = reinterpret_cast<TavixAppEntryFn>(
        reinterpret_cast<void*>(GetProcAddress(engine->m_library, entryName.c_str())));
    if (!entry) {
        std::cerr << "engine: the application library has no entry " << entryName << "\n";
        return nullptr;
    }
    engine->m_messenger = std::make_unique<EngineMessenger>();
    if (!engine->m_messenger->isValid()) {
        std::cerr << "engine: cannot create the messenger\n";
        return nullptr;
    }

    std::vector<const char*> argv;
    argv.reserve(project.entryArguments.size());
    for (const std::string& argument : project.entryArguments)
        argv.push_back(argument.c_str());
    TavixAppEntryArgs args{};
    args.struct_size = sizeof(args);
    args.version = TAVIX_CHANNEL_VERSION;
    args.argc = static_cast<int32_t>(argv.size());
    args.argv = argv.data();
    args.messenger = engine->m_messenger->hostMessenger();
    args.parent_window = viewWindow;
    engine->m_connection.struct_size = sizeof(TavixAppConnection);
    const int32_t result = entry(&args, &engine->m_connection);
    if (result != 0 || engine->m_connection.receive == nullptr) {
        std::cerr << "engine: the application did not start (" << result << ")\n";
        return nullptr; // the app has not started, so it is not shut down
    }
    engine->m_started = true;
    engine->m_appRan = true;
    engine->m_messenger->connectApp(engine->m_connection);
    return engine;
}

void Engine::shutdownApp()
{
    if (m_messenger)
        m_messenger->close();
    // The library stays loaded and the messenger valid until the app has shut down.
    if (m_started && m_connection.shutdown) {
        m_started = false;
        m_connection.shutdown(m_connection.app_context);
    }
}

Engine::~Engine()
{
    shutdownApp();
    m_messenger.reset();
    // A library whose app ran stays loaded until the process ends: threads it started (audio
    // output, network, its toolkit's) may still be finishing, and unloading the code under
    // them would crash the exit.
    if (m_library && !m_appRan)
        FreeLibrary(m_library);
}

PluginRegistrar* Engine::registrarForPlugin(const std::string& name)
{
    for (auto& registrar : m_registrars) {
        if (registrar->name() == name)
            return registrar.get();
    }
    m_registrars.push_back(std::make_unique<PluginRegistrar>(name));
    return m_registrars.back().get();
}

std::optional<LRESULT> Engine::handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return std::nullopt;
}

UINT monitorDpi(HMONITOR monitor)
{
    UINT x = 0, y = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0)
        return x;
    return USER_DEFAULT_SCREEN_DPI;
}

void resyncOutputStreams()
{
    // A write that failed while no console existed leaves the stream failed for good.
    std::cerr.clear();
    std::clog.clear();
    std::cout.clear();
}

} // namespace tavix::engine
