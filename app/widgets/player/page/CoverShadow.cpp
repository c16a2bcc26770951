/*
 * Draws a prerendered drop shadow for a cover widget from a widget stacked just beneath it. render
 * builds the shadow with a QGraphicsDropShadowEffect on a rounded square, then cuts the square
 * back out. follow runs from the constructor and from the cover's move, resize, show and hide
 * events. It renders again only when the side or the device ratio changed, and otherwise only
 * places, sizes, shows and restacks the widget. paintEvent only copies the picture, and paints
 * nothing while the cover's SharedElement is concealed.
 */
#include "widgets/player/page/CoverShadow.h"

#include "widgets/kit/pages/SharedElement.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>

CoverShadow::CoverShadow(QWidget* cover, const Look& look, QWidget* holder)
    : QWidget(holder ? holder : cover->parentWidget()), m_cover(cover), m_look(look)
{
    setObjectName(QStringLiteral("playerCoverShadow"));
    // Clicks go through to what lies behind the shadow.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->installEventFilter(this);
    follow();
}

QImage CoverShadow::render(const Look& look, int side, double dpr, QPoint* origin)
{
    *origin = QPoint();
    if (side <= 0)
        return QImage();
    // A square with the cover's corners carries the effect, in the shadow's colour made opaque.
    QColor solid = look.color;
    // The square is opaque so that its own coverage, not the shadow's alpha, shapes the effect.
    solid.setAlpha(255);
    QGraphicsScene scene;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), look.cornerRadius, look.cornerRadius);
    QGraphicsPathItem* item = scene.addPath(path, Qt::NoPen, solid);
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setColor(look.color);
    effect->setOffset(look.offset);
    effect->setBlurRadius(look.blurRadius);
    item->setGraphicsEffect(effect);
    // The effect's bounds reach past the square by the blur and the offset; their top-left becomes
    // the origin relative to the cover.
    const QRect bounds = effect->boundingRectFor(QRectF(0, 0, side, side)).toAlignedRect();
    const QSize device = (QSizeF(bounds.size()) * dpr).toSize();
    const auto paint = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        return image;
    };
    QImage picture = paint([&](QPainter& painter) {
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(bounds.size())), QRectF(bounds));
    });
    // The same rounded square alone, on the same pixel grid, gives the coverage a at each pixel.
    const QImage square = paint([&](QPainter& painter) {
        painter.translate(-bounds.topLeft());
        painter.fillPath(path, Qt::black);
    });
    // The effect drew the square over its shadow: take the square out again, so the cover's
    // soft edges lie over the shadow alone (out = a + s (1 - a) for square coverage a).
    const int most = look.color.alpha();
    for (int y = 0; y < picture.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* cover = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int a = qAlpha(cover[x]);
            if (a == 0)
                continue;
            // Where the square covers fully, the shadow takes the colour's alpha; at partial
            // coverage it is recovered as s = (out - a) × 255 / (255 - a), clamped to 0..most. For
            // example, a = 128 and out = 192 give 64 × 255 / 127 = 128.
            const int shadow = a == 255 ? most : std::clamp((qAlpha(out[x]) - a) * 255 / (255 - a), 0, most);
            out[x] = qPremultiply(qRgba(solid.red(), solid.green(), solid.blue(), shadow));
        }
    }
    *origin = bounds.topLeft();
    return picture;
}

void CoverShadow::follow()
{
    if (!m_cover)
        return;
    const double dpr = devicePixelRatioF();
    // The picture is square, sized by the cover's shorter side.
    const int side = std::min(m_cover->width(), m_cover->height());
    if (m_picture.isNull() || m_picture.devicePixelRatio() != dpr || m_renderedSide != side) {
        m_picture = render(m_look, side, dpr, &m_origin);
        m_renderedSide = side;
        ++m_renders;
        update();
    }
    const QSize size = m_picture.isNull() ? QSize() : (QSizeF(m_picture.size()) / dpr).toSize();
    // The cover's corner is mapped into the holder and shifted by origin, since the picture
    // reaches past the cover.
    setGeometry(QRect(m_cover->mapTo(parentWidget(), QPoint()) + m_origin, size));
    // Hidden with the cover, or when the cover has no area to shadow.
    setVisible(m_cover->isVisibleTo(parentWidget()) && !m_picture.isNull());
    if (QWidget* branch = coverBranch())
        stackUnder(branch);
}

QWidget* CoverShadow::coverBranch() const
{
    QWidget* branch = m_cover;
    // Walks up until its parent is the holder; null when the cover is not inside the holder, and
    // then no restacking happens.
    while (branch && branch->parentWidget() != parentWidget())
        branch = branch->parentWidget();
    return branch;
}

bool CoverShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cover) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: follow(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CoverShadow::paintEvent(QPaintEvent*)
{
    // While the cover flies, the flying copy casts this shadow.
    if (SharedElement* element = SharedElement::of(m_cover); element && element->concealed())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_picture);
}
