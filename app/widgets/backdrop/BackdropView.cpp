/*
 * Caches a backdrop layer as one opaque device-pixel image and answers paint events by copying
 * only the exposed rectangle from it. invalidate marks the cache stale, bumps the generation,
 * schedules a repaint and emits layerChanged for any outer view. composed() recomposes lazily on
 * the next paint. Hidden layers taken on by adoptLayer keep this view's geometry and gate host,
 * and their changes chain into this view's invalidate.
 */
#include "widgets/backdrop/BackdropView.h"

#include <QPaintEvent>
#include <QPainter>

BackdropView::BackdropView(QWidget* parent) : QWidget(parent)
{
    // Tells Qt the paint event covers what it exposes, so the widget is not erased before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackdropView::setContent(QWidget* content)
{
    // Setting the same content again is a no-op. Otherwise the old content is deleted later, since
    // the view owns it.
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
}

const QImage& BackdropView::composed()
{
    const double dpr = devicePixelRatioF();
    // For example, 800x600 logical pixels at a ratio of 1.25 give a 1000x750 picture.
    const QSize device(qRound(width() * dpr), qRound(height() * dpr));
    if (m_stale || m_cache.size() != device) {
        if (device.isEmpty()) {
            m_cache = QImage();
        } else {
            // Opaque: copied to the window without blending.
            if (m_cache.size() != device)
                m_cache = QImage(device, QImage::Format_RGB32);
            m_cache.setDevicePixelRatio(dpr);
            composeInto(m_cache);
        }
        m_stale = false;
    }
    return m_cache;
}

void BackdropView::composeInto(QImage& picture)
{
    // A layer that does not cover everything is laid on black, so leftovers from the previous
    // frame never show.
    if (!paintsOpaque())
        picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLayer(painter, QRectF(0, 0, width(), height()));
}

QWidget* BackdropView::gateHost() const
{
    return m_gateHost ? m_gateHost.data() : const_cast<BackdropView*>(this);
}

void BackdropView::setGateHost(QWidget* host)
{
    m_gateHost = host;
    gateHostChanged();
}

BackdropView* BackdropView::behind(const QWidget* widget)
{
    // The search starts at the parent, so passing a backdrop view itself finds the view it is
    // drawn into.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<BackdropView*>(w))
            return view;
    }
    return nullptr;
}

void BackdropView::adoptLayer(BackdropView* layer)
{
    layer->setParent(this);
    // Hidden, so the layer never paints on its own; the adopting view draws it through paintLayer.
    layer->hide();
    layer->setGeometry(rect());
    // The layer's animations then follow the outer view's visibility rather than its own hidden
    // state.
    layer->setGateHost(gateHost());
    connect(layer, &BackdropView::layerChanged, this, &BackdropView::invalidate);
}

void BackdropView::invalidate()
{
    m_stale = true;
    ++m_generation;
    repaintChanged();
    Q_EMIT layerChanged();
}

void BackdropView::paintEvent(QPaintEvent* event)
{
    if (const std::optional<QColor> flat = flatFill()) {
        QPainter(this).fillRect(event->rect(), *flat);
        return;
    }
    const QImage& picture = composed();
    if (picture.isNull())
        return;
    QPainter painter(this);
    const QRect exposed = event->rect();
    const double dpr = picture.devicePixelRatio();
    // Maps the logical exposed rectangle into picture pixels. For example, (10,20,100,50) at ratio
    // 2 reads (20,40,200,100).
    const QRectF source(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr, exposed.height() * dpr);
    painter.drawImage(QRectF(exposed), picture, source);
}

void BackdropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    // Visible children are left to their own layouts. Hidden layers get the view's size here, as
    // nothing else sizes them.
    for (QObject* child : children()) {
        auto* layer = qobject_cast<BackdropView*>(child);
        if (layer && layer->isHidden())
            layer->setGeometry(rect());
    }
    invalidate();
}
