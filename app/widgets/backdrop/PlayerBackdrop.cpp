#include "widgets/backdrop/PlayerBackdrop.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/backdrop/AnimatedCoverGradient.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/backdrop/CachedLayer.h"
#include "widgets/backdrop/CoverBackdrop.h"
#include "widgets/backdrop/DirectFrame.h"
#include "widgets/kit/style/SeeThrough.h"

PlayerBackdrop::PlayerBackdrop(PerformanceService& performance, QWidget* parent) : BackdropView(parent)
{
    setObjectName(QStringLiteral("playerBackdrop"));
    m_cover = new CoverBackdrop(performance);
    m_cover->setBlur(coverBlur);
    m_cover->setDim(0.5);
    m_gradient = new AnimatedCoverGradient(performance);
    adoptLayer(m_cover);
    adoptLayer(m_gradient);
}
void PlayerBackdrop::setSong(const std::optional<Song>& song, const QColor& accent)
{
    m_cover->setAccent(accent);
    m_gradient->setAccent(accent);
    m_cover->setSong(song);
    m_gradient->setSong(song);
}
void PlayerBackdrop::paintLayer(QPainter& painter, const QRectF& area)
{
    // The blurred cover changes with the song only: its own composed picture is reused
    // under each frame of the moving wash.
    const QImage& cover = m_cover->composed();
    if (cover.isNull())
        painter.fillRect(area, Qt::black);
    else
        painter.drawImage(area, cover);
    m_gradient->paintLayer(painter, area);
}
bool PlayerBackdrop::settled() const
{
    return m_cover->settled() && m_gradient->settled();
}

bool PlayerBackdrop::moving() const
{
    return m_gradient->frameInterval() > 0;
}

QRegion PlayerBackdrop::changingRegion() const
{
    return moving() ? QRegion(rect()) - m_opaque : QRegion(rect());
}

void PlayerBackdrop::composeInto(QImage& picture)
{
    if (m_gradient->frameInterval() == 0) {
        BackdropView::composeInto(picture);
        return;
    }
    m_upscale.into(smallFrame(picture.size()), picture);
}

// While the wash moves, each frame is made in one pass: the enlargement of the small frame
// with the cached pictures of the parts above it laid in, row by row. The parts then draw
// nothing of their own.
void PlayerBackdrop::paintEvent(QPaintEvent* event)
{
    watchWindow();
    m_paintedGeneration = generation();
    // A part the last pass laid in but Qt did not repaint then (outside that pass's region)
    // draws itself again when it is next repainted.
    for (const QPointer<CachedLayer>& layer : std::exchange(m_laid, {})) {
        if (layer)
            layer->composedInto(nullptr);
    }
    m_opaque = QRegion();
    if (m_gradient->frameInterval() == 0) {
        BackdropView::paintEvent(event);
        return;
    }
    const double dpr = devicePixelRatioF();
    const QSize device(qRound(width() * dpr), qRound(height() * dpr));
    if (device.isEmpty())
        return;
    const QRect exposed = event->rect();
    const QRectF source(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr, exposed.height() * dpr);
    std::vector<SmoothUpscale::Overlay> overlays;
    std::vector<CachedLayer*> laid;
    // At a fractional pixel ratio the parts' edges would not meet whole pixels: they draw themselves.
    ++m_pass;
    if (content() && content()->isVisible() && dpr == std::floor(dpr))
        collectLayers(content(), content()->pos(), rect(), dpr, overlays, laid);
    std::erase_if(m_shapes, [this](const auto& entry) { return entry.second.seen != m_pass; });
    // The opaque parts laid in: the next frame leaves their pixels as they are.
    if (dpr == 1) {
        for (const SmoothUpscale::Overlay& overlay : overlays) {
            if (overlay.shape && overlay.shape->size() == overlay.picture->size())
                m_opaque += overlay.shape->opaqueRect().translated(overlay.at).intersected(overlay.clip);
        }
    }
    QPainter painter(this);
    QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QImage& small = smallFrame(device);
    // Into the window's own picture where it is a plain raster one and this view sits on
    // whole pixels of it; else through a picture of the view's size.
    auto* window = target && target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    const QTransform& transform = painter.deviceTransform();
    const bool direct = window && !window->isNull() && window->depth() == 32
        && (window->format() == QImage::Format_RGB32 || window->format() == QImage::Format_ARGB32_Premultiplied)
        && transform.type() <= QTransform::TxTranslate && dpr == 1 && painter.opacity() == 1
        && transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy());
    if (direct) {
        const QPoint origin(int(transform.dx()), int(transform.dy()));
        m_upscale.into(small, device, *window, origin, event->region(), overlays);
    } else {
        if (m_out.size() != device)
            m_out = QImage(device, QImage::Format_RGB32);
        m_upscale.into(small, m_out, source.toAlignedRect(), overlays);
        painter.drawImage(QRectF(exposed), m_out, source);
    }
    for (CachedLayer* layer : laid) {
        layer->composedInto(target);
        m_laid.emplace_back(layer);
    }
    Q_EMIT framePainted(event->region());
}

// A repaint of the window between two wash frames (a position tick moving the seek line)
// shows the next frame with it: one paint instead of two.
bool PlayerBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && watched == m_window && isVisible()) {
        if (m_paintedGeneration == generation())
            m_gradient->takeNextFrameNow();
        // Before the window's repaint, which paints only what changed in it.
        if (m_writePending)
            writeFrame();
    }
    return BackdropView::eventFilter(watched, event);
}

// While the wash moves, a new frame goes straight into the window (once per turn of the
// event loop, however many layers changed): only what Qt must paint itself is left to it.
void PlayerBackdrop::repaintChanged()
{
    if (!moving() || !DirectFrame::possible(this)) {
        BackdropView::repaintChanged();
        return;
    }
    if (std::exchange(m_writePending, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { writeFrame(); }, Qt::QueuedConnection);
}

void PlayerBackdrop::writeFrame()
{
    if (!std::exchange(m_writePending, false))
        return;
    watchWindow();
    const QRegion region = changingRegion() & visibleRegion();
    if (!moving() || !DirectFrame::possible(this) || size().isEmpty()) {
        update(region);
        return;
    }
    std::vector<SmoothUpscale::Overlay> overlays;
    QRegion left;
    QRect part;
    gatherDirect(overlays, left, part);
    left &= region;
    const QRegion direct = region - left;
    const QSize device = size();
    const QImage& small = smallFrame(device);
    const bool written =
        direct.isEmpty() || DirectFrame::write(this, direct, [&](QImage& window, QPoint origin, const QRegion& pieces) {
            m_upscale.into(small, device, window, origin, pieces, overlays);
            paintPart(window, origin, pieces, part);
        });
    m_opaque = QRegion();
    for (const SmoothUpscale::Overlay& overlay : overlays) {
        if (overlay.shape && overlay.shape->size() == overlay.picture->size())
            m_opaque += overlay.shape->opaqueRect().translated(overlay.at).intersected(overlay.clip);
    }
    m_paintedGeneration = generation();
    update(written ? left : region);
    if (written && !direct.isEmpty())
        Q_EMIT framePainted(direct);
}

void PlayerBackdrop::setDirectPart(QWidget* part, std::function<void(QPainter&)> paint)
{
    m_part = part;
    m_paintPart = std::move(paint);
}

bool PlayerBackdrop::writePart(const QRect& area)
{
    if (!m_part || !m_part->isVisible() || !moving() || !DirectFrame::possible(this) || size().isEmpty())
        return false;
    watchWindow();
    if (m_paintedGeneration == generation())
        m_gradient->takeNextFrameNow();
    if (m_paintedGeneration != generation()) {
        // A new frame of the wash: written whole, with the part.
        m_writePending = true;
        writeFrame();
        return true;
    }
    std::vector<SmoothUpscale::Overlay> overlays;
    QRegion left;
    QRect part;
    gatherDirect(overlays, left, part);
    const QRect wanted = QRect(m_part->mapTo(this, area.topLeft()), area.size()) & part;
    if (!left.intersects(wanted) && !part.isEmpty()) {
        if (wanted.isEmpty())
            return true;
        const QSize device = size();
        const QImage& small = smallFrame(device);
        if (DirectFrame::write(this, wanted, [&](QImage& window, QPoint origin, const QRegion& pieces) {
                m_upscale.into(small, device, window, origin, pieces, overlays);
                paintPart(window, origin, pieces, part);
            }))
            return true;
    }
    return false;
}

void PlayerBackdrop::gatherDirect(std::vector<SmoothUpscale::Overlay>& overlays, QRegion& left, QRect& part)
{
    std::vector<CachedLayer*> laid;
    ++m_pass;
    if (content() && content()->isVisible())
        collectLayers(content(), content()->pos(), rect(), 1, overlays, laid, &left, &part);
    const size_t fromPage = overlays.size();
    // Cached parts above the page (the window's resize grip) are laid in over it too.
    left += DirectFrame::coveredFromAbove(this, [&](QWidget* widget, QPoint place) {
        CachedLayer* layer = CachedLayer::of(widget);
        const QImage* picture = layer ? layer->composable(1) : nullptr;
        const QRect clip = QRect(place, widget->size()).intersected(rect());
        if (!picture || clip.isEmpty())
            return picture != nullptr;
        overlays.push_back({picture, place + layer->offset(), clip, shapeOf(layer, *picture)});
        return true;
    });
    std::erase_if(m_shapes, [this](const auto& entry) { return entry.second.seen != m_pass; });
    // The direct part is drawn over the wash and what the page lays in; one under something
    // from above the page is Qt's to paint.
    const bool coveredPart = std::any_of(overlays.begin() + std::ptrdiff_t(fromPage), overlays.end(),
        [&](const SmoothUpscale::Overlay& overlay) { return overlay.clip.intersects(part); });
    if (coveredPart || !m_paintPart) {
        left += part;
        part = QRect();
    }
}

void PlayerBackdrop::paintPart(QImage& window, QPoint origin, const QRegion& pieces, const QRect& part)
{
    const QRegion clip = pieces & part;
    if (clip.isEmpty())
        return;
    const QPoint at = m_part->mapTo(this, QPoint());
    QPainter painter(&window);
    painter.translate(origin + at);
    painter.setClipRegion(clip.translated(-at));
    m_paintPart(painter);
}

void PlayerBackdrop::watchWindow()
{
    QWidget* win = window();
    if (win == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = win;
    if (win != this)
        win->installEventFilter(this);
}

// The layered parts over the wash in their painting order, where they are whole-pixel placed.
// With `left`, also what of the view Qt has to paint (a part that draws itself, a widget
// that paints its own pixels), for a frame written past Qt.
void PlayerBackdrop::collectLayers(QWidget* parent, QPoint origin, QRect clip, double dpr,
    std::vector<SmoothUpscale::Overlay>& overlays, std::vector<CachedLayer*>& laid, QRegion* left, QRect* part)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        const QRect placed(origin + child->pos(), child->size());
        const QRect visible = placed.intersected(clip);
        if (visible.isEmpty())
            continue;
        if (part && child == m_part && !child->graphicsEffect()) {
            *part = visible;
            continue;
        }
        if (CachedLayer* layer = CachedLayer::of(child)) {
            const QPointF at = QPointF(placed.topLeft() + layer->offset()) * dpr;
            const QImage* picture = layer->composable(dpr);
            if (picture && at == QPointF(at.toPoint())) {
                const QRect clipped(qRound(visible.x() * dpr), qRound(visible.y() * dpr), qRound(visible.width() * dpr),
                    qRound(visible.height() * dpr));
                overlays.push_back({picture, at.toPoint(), clipped, shapeOf(layer, *picture)});
                laid.push_back(layer);
            } else if (left) {
                *left += visible;
            }
            continue;
        }
        if (left && (child->graphicsEffect() || !SeeThrough::is(child)))
            *left += visible;
        else if (!child->graphicsEffect())
            collectLayers(child, placed.topLeft(), visible, dpr, overlays, laid, left, part);
    }
}

// A picture is read into its shape when it is laid in a second time: the frames of an
// animation in a part are laid in once each, and blended whole.
const SmoothUpscale::Shape* PlayerBackdrop::shapeOf(const CachedLayer* layer, const QImage& picture)
{
    LayerShape& entry = m_shapes[layer];
    entry.seen = m_pass;
    if (entry.key != picture.cacheKey()) {
        entry.key = picture.cacheKey();
        entry.uses = 0;
        entry.shape = {};
    }
    if (++entry.uses == 2)
        entry.shape = SmoothUpscale::Shape::of(picture);
    return entry.uses >= 2 ? &entry.shape : nullptr;
}

// The wash of this moment, small: the cover is blurred so widely that a reduction leaving it
// minReducedSigma pixels of blur, enlarged smoothly, is the same picture, and the blobs are
// softer still.
const QImage& PlayerBackdrop::smallFrame(QSize device)
{
    if (m_frameGeneration == generation() && m_frameFor == device && !m_frame.isNull())
        return m_frame;
    m_frameGeneration = generation();
    m_frameFor = device;
    const double sigma = coverBlur * device.width() / BackdropStyle::blurReferenceWidth;
    const int reduction =
        std::clamp(int(sigma / minReducedSigma), 1, int(std::lround(1 / BackdropStyle::blobDrawScale)));
    const QSize reduced((device.width() + reduction - 1) / reduction, (device.height() + reduction - 1) / reduction);
    const QImage& cover = m_cover->composed();
    if (m_smallCover.size() != reduced || m_smallCoverGeneration != m_cover->generation()
        || cover.isNull() != m_smallCoverBlack) {
        m_smallCoverGeneration = m_cover->generation();
        m_smallCoverBlack = cover.isNull();
        if (cover.isNull()) {
            m_smallCover = QImage(reduced, QImage::Format_RGB32);
            m_smallCover.fill(Qt::black);
        } else {
            m_smallCover = cover.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
        }
    }
    // Into the last frame's pixels: a fresh picture each frame costs an allocation and a copy.
    if (m_frame.size() != m_smallCover.size() || m_frame.format() != m_smallCover.format())
        m_frame = QImage(m_smallCover.size(), m_smallCover.format());
    std::memcpy(m_frame.bits(), m_smallCover.constBits(), size_t(m_smallCover.sizeInBytes()));
    m_gradient->paintBlobsOver(m_frame);
    return m_frame;
}

void PlayerBackdrop::resizeEvent(QResizeEvent* event)
{
    BackdropView::resizeEvent(event);
    m_cover->setGeometry(rect());
    m_gradient->setGeometry(rect());
}
