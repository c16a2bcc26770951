#pragma once

#include <QMetaObject>
#include <QPointer>
#include <optional>

#include "models/settings/BackgroundStyle.h"
#include "models/library/Song.h"
#include "widgets/backdrop/BackdropView.h"

class AnimatedCoverGradient;
class BlurredImage;
class CoverBackdrop;
class PerformanceService;
class ThemeController;

// The window's backdrop behind every page, by the user's background style: a dark base
// (black for amoled), the theme's gradient (with a dim layer for the custom one), a blurred
// picture of the user's choice, the current song's blurred cover, or the animated wash of its
// colours. It follows every change of the appearance settings of the nearest AppThemeScope.
// The window's content goes on top (setContent).
class AppBackdrop : public BackdropView {
    Q_OBJECT
public:
    explicit AppBackdrop(PerformanceService& performance, QWidget* parent = nullptr);

    void setSong(const std::optional<Song>& song);
    const std::optional<Song>& song() const { return m_song; }
    BackgroundStyle style() const { return m_style; }

    // The layer views of the current style (null when the style has none).
    BlurredImage* imageLayer() const;
    CoverBackdrop* coverLayer() const;
    AnimatedCoverGradient* gradientLayer() const;

    void paintLayer(QPainter& painter, const QRectF& area) override;
    bool settled() const override;
    std::optional<QColor> flatFill() const override;

protected:
    bool event(QEvent* event) override;

private:
    void bindTheme();
    void applyTheme();
    void dropLayers();
    double dim() const;

    PerformanceService& m_performance;
    std::optional<Song> m_song;
    BackgroundStyle m_style = BackgroundStyle::classic;
    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_themeConnection;
    QPointer<BlurredImage> m_image;
    QPointer<CoverBackdrop> m_cover;
    QPointer<AnimatedCoverGradient> m_gradient;
};
