/*
 * Paints a translucent rounded panel: when frosted, the backdrop behind it blurred and clipped to
 * the rounded shape, then a cached picture of fill and border on top. bind tracks the theme and
 * nearest backdrop and rebinds on parent changes; frost caches its blur by backdrop generation,
 * source rectangle and sigma; face caches the fill picture by size, pixel ratio, colour and
 * radius, which drawFace draws whole or in nine slices.
 */
#include "widgets/backdrop/GlassPanel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "services/desktop/PerformanceService.h"
#include "services/media/ImageBlur.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/BackdropView.h"

GlassPanel::GlassPanel(PerformanceService& performance, QWidget* parent) : QWidget(parent), m_performance(performance)
{
    // Frosting depends on the performance quality, so any change of it repaints.
    connect(&m_performance, &PerformanceService::changed, this, qOverload<>(&QWidget::update));
    bind();
}

void GlassPanel::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void GlassPanel::setBlur(double blur)
{
    m_blur = blur;
    update();
}

void GlassPanel::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

QColor GlassPanel::fill() const
{
    if (m_color)
        return *m_color;
    // Without a theme the classic style's colour is used.
    switch (m_theme ? m_theme->backgroundStyle() : BackgroundStyle::classic) {
    case BackgroundStyle::amoled: return QColor::fromRgba(BackdropStyle::glassAmoled);
    case BackgroundStyle::classic: return QColor::fromRgba(BackdropStyle::glassClassic);
    default: return QColor::fromRgba(BackdropStyle::glassOther);
    }
}

bool GlassPanel::frosted() const
{
    return m_blur > 0 && m_performance.quality() != PerfQuality::low;
}

bool GlassPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        bind();
    return QWidget::event(event);
}

void GlassPanel::bind()
{
    ThemeController* theme = AppThemeScope::maybeOf(this);
    if (theme != m_theme) {
        // The old connection is cut before the new target is kept, so a reparented panel repaints
        // only for its current theme and backdrop.
        disconnect(m_themeConnection);
        m_theme = theme;
        if (theme)
            m_themeConnection = connect(theme, &ThemeController::changed, this, qOverload<>(&QWidget::update));
    }
    BackdropView* backdrop = BackdropView::behind(this);
    if (backdrop != m_backdrop) {
        disconnect(m_backdropConnection);
        m_backdrop = backdrop;
        // A different backdrop makes the cached frost useless.
        m_frost = QImage();
        if (backdrop)
            // Only frosted glass shows the backdrop's changes; clear glass is the same picture.
            m_backdropConnection = connect(backdrop, &BackdropView::layerChanged, this, [this] {
                if (frosted())
                    update();
            });
    }
    update();
}

const QImage& GlassPanel::frost(BackdropView* backdrop, QRect* target)
{
    const QImage& composed = backdrop->composed();
    const double dpr = composed.devicePixelRatio();
    const QRect panel(mapTo(backdrop, QPoint(0, 0)), size());
    const QRect device(
        qRound(panel.x() * dpr), qRound(panel.y() * dpr), qRound(panel.width() * dpr), qRound(panel.height() * dpr));
    const double sigma = m_blur * dpr;
    // The source is widened by this margin so the blur near the panel's edges draws on real pixels
    // beyond them, then cut to the composed picture.
    const int margin = int(std::ceil(BackdropStyle::frostMarginSigmas * sigma));
    const QRect source = device.adjusted(-margin, -margin, margin, margin).intersected(composed.rect());
    // The blur is rebuilt only when the backdrop's picture, the taken piece or the sigma changed;
    // a panel that stays put over a still backdrop reuses it.
    if (m_frost.isNull() || m_frostGeneration != backdrop->generation() || m_frostSource != source
        || m_frostSigma != sigma) {
        m_frost = ImageBlur::gaussian(composed.copy(source), sigma);
        m_frost.setDevicePixelRatio(dpr);
        m_frostGeneration = backdrop->generation();
        m_frostSource = source;
        m_frostSigma = sigma;
        ++m_frostBakes;
    }
    // Where the panel lies inside the blurred piece, in its device pixels.
    *target = device.translated(-source.topLeft());
    return m_frost;
}

const QImage& GlassPanel::face(const QSize& device, const QRectF& area)
{
    const double dpr = devicePixelRatioF();
    const QRgb colour = fill().rgba();
    // m_faceRadius starts at -1, so the first call always paints.
    if (m_face.size() == device && m_face.devicePixelRatio() == dpr && m_faceFill == colour && m_faceRadius == m_radius)
        return m_face;
    m_faceFill = colour;
    m_faceRadius = m_radius;
    m_face = QImage(device, QImage::Format_ARGB32_Premultiplied);
    m_face.setDevicePixelRatio(dpr);
    m_face.fill(Qt::transparent);
    if (device.isEmpty())
        return m_face;
    QPainter painter(&m_face);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(area, m_radius, m_radius);
    painter.fillPath(path, QColor::fromRgba(colour));
    QColor border(Qt::white);
    border.setAlphaF(BackdropStyle::glassBorderOpacity);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The border is inset by half a unit so the 1-wide pen stays inside the area.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    return m_face;
}

void GlassPanel::drawFace(QPainter& painter)
{
    const double dpr = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * dpr).toSize();
    // Device pixels from an edge to the first row or column that neither a corner nor its
    // border reaches.
    const int span = int(std::ceil((m_radius + 1) * dpr)) + 1;
    // Slicing needs a whole pixel ratio, so slice edges land on whole device pixels, and room for
    // two corners plus a stretched middle in each direction.
    const bool sliced = dpr == std::floor(dpr) && device.width() > 2 * span + 1 && device.height() > 2 * span + 1;
    if (!sliced) {
        painter.drawImage(QPointF(0, 0), face(device, rect()));
        return;
    }
    // A large panel is drawn in nine pieces from a picture of its corners and one straight row
    // and column: a picture of the whole panel costs far more memory and time to make.
    const int side = 2 * span + 1;
    // Example: radius 12 at ratio 1 gives span 14 and a 29-pixel square; its corners are copied as
    // they are and its middle row and column (pixel 14) are stretched over the rest.
    const QImage& picture = face(QSize(side, side), QRectF(0, 0, side / dpr, side / dpr));
    const int xs[3] = {0, span, device.width() - span};
    const int ws[3] = {span, device.width() - 2 * span, span};
    const int ys[3] = {0, span, device.height() - span};
    const int hs[3] = {span, device.height() - 2 * span, span};
    const int from[3] = {0, span, span + 1};
    const int length[3] = {span, 1, span};
    painter.save();
    painter.scale(1 / dpr, 1 / dpr);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            painter.drawImage(QRect(xs[column], ys[row], ws[column], hs[row]), picture,
                QRect(from[column], from[row], length[column], length[row]));
    }
    painter.restore();
}

void GlassPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::optional<QColor> flat = m_backdrop ? m_backdrop->flatFill() : std::nullopt;
    if (frosted() && flat) {
        // Frosting one colour gives that colour.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(path);
        painter.fillRect(rect(), *flat);
        painter.restore();
    } else if (frosted() && m_backdrop) {
        QRect piece;
        const QImage& frosted = frost(m_backdrop, &piece);
        if (!frosted.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
            painter.setClipPath(path);
            painter.drawImage(QRectF(rect()), frosted, QRectF(piece));
            painter.restore();
        }
    }
    // The face goes over the frost when frosted, and alone otherwise.
    drawFace(painter);
}
