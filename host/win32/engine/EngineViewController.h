#pragma once

#include <memory>

#include "host/win32/engine/Engine.h"
#include "host/win32/engine/EngineProject.h"
#include "host/win32/engine/EngineView.h"

namespace tavix::engine {

// Owns an engine and its view. Both are missing after a failure.
class EngineViewController {
public:
    EngineViewController(int width, int height, const EngineProject& project);
    ~EngineViewController();

    Engine* engine() const { return m_engine.get(); }
    EngineView* view() const { return m_view.get(); }

private:
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<EngineView> m_view;
};

} // namespace tavix::engine
