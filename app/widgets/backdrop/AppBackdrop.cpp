/*
 * Picks and drives the backdrop's layer for the current background style. It binds to the nearest
 * theme scope, drops every layer when the style changes, and feeds the remaining layer the theme's
 * blur, dim, accent, picture path and the song. Classic and amoled report a flat colour, so no
 * picture is composed. The gradient styles are painted here. Image, cover and atmosphere draw
 * through a hidden child layer taken on with adoptLayer, so that layer's changes invalidate this
 * view. bindTheme runs at construction and after each reparent; applyTheme ends in invalidate, so
 * the cached picture is recomposed.
 */
#include "widgets/backdrop/AppBackdrop.h"

#include <QEvent>
#include <QPainter>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/AnimatedCoverGradient.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/backdrop/CoverBackdrop.h"

AppBackdrop::AppBackdrop(PerformanceService& performance, QWidget* parent)
    : BackdropView(parent), m_performance(performance)
{
    bindTheme();
}

bool AppBackdrop::event(QEvent* event)
{
    // A new parent can put the view under a different theme scope, so the controller is looked up
    // again.
    if (event->type() == QEvent::ParentChange)
        bindTheme();
    return BackdropView::event(event);
}

void AppBackdrop::bindTheme()
{
    ThemeController* theme = AppThemeScope::maybeOf(this);
    // The connection is swapped only when the controller differs, but applyTheme runs in every
    // case.
    if (theme != m_theme) {
        // Cuts the old controller's link so its later changes no longer reach this view.
        disconnect(m_themeConnection);
        m_theme = theme;
        if (theme)
            m_themeConnection = connect(theme, &ThemeController::changed, this, &AppBackdrop::applyTheme);
    }
    applyTheme();
}

void AppBackdrop::setSong(const std::optional<Song>& song)
{
    m_song = song;
    applyTheme();
}

BlurredImage* AppBackdrop::imageLayer() const
{
    return m_image;
}

CoverBackdrop* AppBackdrop::coverLayer() const
{
    return m_cover;
}

AnimatedCoverGradient* AppBackdrop::gradientLayer() const
{
    return m_gradient;
}

bool AppBackdrop::settled() const
{
    // A missing layer counts as settled, so styles with no layer are settled at once.
    return (!m_image || m_image->settled()) && (!m_cover || m_cover->settled())
        && (!m_gradient || m_gradient->settled());
}

double AppBackdrop::dim() const
{
    return m_theme ? m_theme->dim() : ThemeController::defaultDim;
}

void AppBackdrop::dropLayers()
{
    // deleteLater defers each deletion to the event loop; the QPointer fields are cleared now so
    // applyTheme builds fresh layers.
    for (QWidget* layer :
        {static_cast<QWidget*>(m_image), static_cast<QWidget*>(m_cover), static_cast<QWidget*>(m_gradient)}) {
        if (layer)
            layer->deleteLater();
    }
    m_image = nullptr;
    m_cover = nullptr;
    m_gradient = nullptr;
}

void AppBackdrop::applyTheme()
{
    // Without a controller the style is classic. Switching, say, from cover to image deletes the
    // CoverBackdrop and leaves the image branch below to create a BlurredImage.
    const BackgroundStyle style = m_theme ? m_theme->backgroundStyle() : BackgroundStyle::classic;
    if (style != m_style) {
        dropLayers();
        m_style = style;
    }
    const double blur = m_theme ? m_theme->blur() : ThemeController::defaultBlur;
    const QColor accent = m_theme ? m_theme->accentColor() : QColor::fromRgba(ThemeController::defaultAccent);
    const std::optional<QString> imagePath = m_theme ? m_theme->imagePath() : std::nullopt;

    if (style == BackgroundStyle::image) {
        // With no picture path the image layer goes, and paintLayer falls back to the base fill.
        if (!imagePath) {
            if (m_image)
                m_image->deleteLater();
            m_image = nullptr;
        } else {
            if (!m_image) {
                m_image = new BlurredImage(m_performance);
                adoptLayer(m_image);
            }
            // Settings are pushed again on every theme change. BlurredImage's setters return early
            // on unchanged values, so a repeat does not rebake.
            m_image->setBaseColor(QColor::fromRgba(BackdropStyle::base));
            m_image->setBlur(blur);
            m_image->setDim(dim());
            m_image->setSource(BlurredImage::Source::file(*imagePath));
        }
    } else if (style == BackgroundStyle::cover) {
        if (!m_cover) {
            m_cover = new CoverBackdrop(m_performance);
            adoptLayer(m_cover);
        }
        m_cover->setBlur(blur);
        m_cover->setDim(dim());
        m_cover->setAccent(accent);
        m_cover->setSong(m_song);
    } else if (style == BackgroundStyle::atmosphere) {
        if (!m_gradient) {
            m_gradient = new AnimatedCoverGradient(m_performance);
            adoptLayer(m_gradient);
        }
        m_gradient->setAccent(accent);
        m_gradient->setSong(m_song);
    }
    // The style may have changed even where no layer setter ran, so the cache is always marked
    // stale.
    invalidate();
}

std::optional<QColor> AppBackdrop::flatFill() const
{
    // Only these two styles give a flat colour; paintEvent then fills it directly and never
    // composes.
    if (m_style == BackgroundStyle::classic)
        return QColor::fromRgba(BackdropStyle::base);
    if (m_style == BackgroundStyle::amoled)
        return QColor::fromRgba(BackdropStyle::amoledBase);
    return std::nullopt;
}

void AppBackdrop::paintLayer(QPainter& painter, const QRectF& area)
{
    const QColor base =
        QColor::fromRgba(m_style == BackgroundStyle::amoled ? BackdropStyle::amoledBase : BackdropStyle::base);
    switch (m_style) {
    case BackgroundStyle::classic:
    case BackgroundStyle::amoled: painter.fillRect(area, base); return;
    case BackgroundStyle::gradient:
    case BackgroundStyle::customGradient: {
        std::optional<QLinearGradient> gradient = m_theme ? m_theme->backgroundGradient() : std::nullopt;
        if (gradient) {
            // ObjectMode makes the gradient's coordinates relative to the filled rectangle, so it
            // stretches over the area at any size.
            gradient->setCoordinateMode(QGradient::ObjectMode);
            painter.fillRect(area, *gradient);
        } else {
            painter.fillRect(area, base);
        }
        if (m_style == BackgroundStyle::customGradient)
            painter.fillRect(area, QColor(0, 0, 0, qRound(255 * std::clamp(dim(), 0.0, 1.0))));
        return;
    }
    case BackgroundStyle::image:
        if (m_image)
            m_image->paintLayer(painter, area);
        else
            painter.fillRect(area, base);
        return;
    case BackgroundStyle::cover:
        // With no cover layer nothing is drawn, and the black ground laid by composeInto shows.
        if (m_cover)
            m_cover->paintLayer(painter, area);
        return;
    case BackgroundStyle::atmosphere:
        // Order matters: the base goes under the blobs, then the dim goes over both.
        painter.fillRect(area, base);
        if (m_gradient)
            m_gradient->paintLayer(painter, area);
        painter.fillRect(area, QColor(0, 0, 0, qRound(255 * std::clamp(dim(), 0.0, 1.0))));
        return;
    }
}
