/*
 * Provides small entry points over OverlayLayer. open creates a layer on the opener's window and
 * returns its completion. The other functions find a layer by walking up the content's parents, or
 * by listing the window's layers bottom first and acting on the last one.
 */
#include "widgets/kit/overlays/Overlays.h"

#include <QWidget>

#include "widgets/kit/overlays/OverlayLayer.h"

namespace {

Completion open(QWidget* opener, QWidget* content, OverlayLayer::Kind kind, Overlays::Options options)
{
    QWidget* window = opener ? opener->window() : nullptr;
    // Without a window or content, the content is deleted (deleting null does nothing) and the
    // returned completion is already resolved as dismissed.
    if (!window || !content) {
        delete content;
        Completion none;
        none.resolve();
        return none;
    }
    // The layer is a child of the window and deletes itself in finish, so nothing here keeps it.
    auto* layer = new OverlayLayer(window, opener, content, kind, options.dismissible);
    return layer->result();
}

OverlayLayer* layerHolding(const QWidget* content)
{
    // The walk starts at the parent and returns the nearest layer that holds the content.
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* layer = qobject_cast<OverlayLayer*>(w))
            return layer;
    }
    return nullptr;
}

} // namespace

Completion Overlays::sheet(QWidget* opener, QWidget* content, Options options)
{
    return open(opener, content, OverlayLayer::Kind::sheet, options);
}

Completion Overlays::dialog(QWidget* opener, QWidget* content, Options options)
{
    return open(opener, content, OverlayLayer::Kind::dialog, options);
}

bool Overlays::close(QWidget* content, QVariant result)
{
    OverlayLayer* layer = layerHolding(content);
    if (!layer)
        return false;
    layer->finish(result);
    return true;
}

bool Overlays::dismissTop(QWidget* widget)
{
    const QList<OverlayLayer*> layers = OverlayLayer::layersOf(widget ? widget->window() : nullptr);
    // When the top overlay cannot be dismissed, the layers below it are left alone as well.
    if (layers.isEmpty() || !layers.last()->dismissible())
        return false;
    layers.last()->finish({});
    return true;
}

int Overlays::count(const QWidget* widget)
{
    return int(OverlayLayer::layersOf(widget ? widget->window() : nullptr).size());
}

QWidget* Overlays::topContent(const QWidget* widget)
{
    const QList<OverlayLayer*> layers = OverlayLayer::layersOf(widget ? widget->window() : nullptr);
    return layers.isEmpty() ? nullptr : layers.last()->content();
}
