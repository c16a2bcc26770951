/*
 * Marks each of three named plug-ins as registered with the engine, skipping any name for which
 * the engine returns no registrar.
 */
#include "host/win32/RegisterPluginLibraries.h"

namespace tavix::win32 {

void registerPluginLibraries(engine::Engine& engine)
{
    static constexpr const char* kPlugins[] = {"SecureStoragePlugin", "AudioEngineLibrariesPlugin", "UrlOpenerPlugin"};
    for (const char* name : kPlugins) {
        if (engine::PluginRegistrar* registrar = engine.registrarForPlugin(name))
            registrar->markRegistered();
    }
}

} // namespace tavix::win32
