#include "host/win32/engine/EngineViewController.h"

namespace tavix::engine {

EngineViewController::EngineViewController(int width, int height, const EngineProject& project)
{
    m_engine = Engine::Start(project);
    if (!m_engine)
        return;
    m_view = std::make_unique<EngineView>(width, height);
    if (!m_view->isValid())
        m_view.reset();
}

EngineViewController::~EngineViewController()
{
    // The view goes first: the app still runs while its view is taken down.
    m_view.reset();
    m_engine.reset();
}

} // namespace tavix::engine
