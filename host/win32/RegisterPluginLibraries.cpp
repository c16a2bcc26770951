#include "host/win32/RegisterPluginLibraries.h"

namespace tavix::win32 {

void RegisterPluginLibraries(engine::Engine& engine)
{
    static constexpr const char* kPlugins[] = {"SecureStoragePlugin", "AudioEngineLibrariesPlugin", "UrlOpenerPlugin"};
    for (const char* name : kPlugins) {
        if (engine::PluginRegistrar* registrar = engine.GetRegistrarForPlugin(name))
            registrar->markRegistered();
    }
}

} // namespace tavix::win32
