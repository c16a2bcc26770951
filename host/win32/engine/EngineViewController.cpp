#include "host/win32/engine/EngineViewController.h"

namespace tavix::engine {

EngineViewController::EngineViewController(int width, int height, const EngineProject& project)
{
    // The view exists first: the app places its root view into it while it starts.
    m_view = std::make_unique<EngineView>(width, height);
    if (!m_view->isValid()) {
        m_view.reset();
        return;
    }
    m_engine = Engine::start(project, m_view->nativeWindow());
    if (!m_engine) {
        m_view.reset();
        return;
    }
    m_view->armFirstFrame();
}

EngineViewController::~EngineViewController()
{
    // The app ends first and takes its windows out of the view; then the view goes.
    if (m_engine)
        m_engine->shutdownApp();
    m_view.reset();
    m_engine.reset();
}

} // namespace tavix::engine
