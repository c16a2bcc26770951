#pragma once

#include "host/win32/engine/Engine.h"

namespace tavix::win32 {

// Registers the host's plug-ins with the engine, in order: secure credential storage, the
// audio engine's native libraries, URL opening.
void registerPluginLibraries(engine::Engine& engine);

} // namespace tavix::win32
