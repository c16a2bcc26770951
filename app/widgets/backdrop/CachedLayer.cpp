#include "widgets/backdrop/CachedLayer.h"

#include "widgets/backdrop/SteadyLayoutItem.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <utility>

CachedLayer::CachedLayer(QObject* parent) : QGraphicsEffect(parent)
{}

CachedLayer* CachedLayer::install(QWidget* widget)
{
    auto* layer = new CachedLayer(widget);
    widget->setGraphicsEffect(layer);
    // A layout pass that keeps the widget where it is must not throw the picture away.
    SteadyLayoutItem::replaceItemOf(widget);
    return layer;
}

CachedLayer* CachedLayer::of(const QWidget* widget)
{
    return widget ? qobject_cast<CachedLayer*>(widget->graphicsEffect()) : nullptr;
}

void CachedLayer::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // A repaint of the effect alone: the picture stays.
    update();
}

void CachedLayer::sourceChanged(ChangeFlags)
{
    m_picture = QPixmap();
    m_image = QImage();
}

const QImage* CachedLayer::composable(double dpr) const
{
    if (!isEnabled() || m_opacity < 1 || m_image.isNull() || m_picture.isDetached()
        || m_picture.devicePixelRatio() != dpr)
        return nullptr;
    return &m_image;
}

void CachedLayer::draw(QPainter* painter)
{
    const QPaintDevice* composedInto = std::exchange(m_composedInto, nullptr);
    if (m_opacity <= 0)
        return;
    if (composedInto && painter->paintEngine() && painter->paintEngine()->paintDevice() == composedInto)
        return;
    const double previousOpacity = painter->opacity();
    painter->setOpacity(previousOpacity * m_opacity);
    // A scaled or turned drawing (a snapshot for a transition) draws the widgets themselves.
    if (painter->worldTransform().type() > QTransform::TxTranslate) {
        drawSource(painter);
        painter->setOpacity(previousOpacity);
        return;
    }
    const double dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // isDetached: the source's own cache let go of the picture, so something inside changed.
    if (m_picture.isNull() || m_picture.isDetached() || m_picture.devicePixelRatio() != dpr) {
        m_picture = QPixmap();
        m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
        // A raster pixmap hands out its own pixels here, without a copy.
        m_image = m_picture.toImage();
        if (!m_image.isNull() && m_image.format() != QImage::Format_ARGB32_Premultiplied)
            m_image = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ++m_renders;
    }
    if (!m_picture.isNull()) {
        painter->drawPixmap(m_offset, m_picture);
        ++m_draws;
    }
    painter->setOpacity(previousOpacity);
}
