#include "widgets/kit/overlays/WindowLayer.h"

WindowLayer::WindowLayer(QWidget* window) : QWidget(window)
{}

WindowLayer* WindowLayer::topOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    // Children are kept in stacking order, the top one last.
    const QObjectList& children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* layer = qobject_cast<WindowLayer*>(*it);
        if (layer && !layer->closing() && !layer->isHidden())
            return layer;
    }
    return nullptr;
}
