#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "models/library/Song.h"
#include "widgets/backdrop/BackdropView.h"
#include "widgets/backdrop/SmoothUpscale.h"

class AnimatedCoverGradient;
class CachedLayer;
class CoverBackdrop;
class PerformanceService;

// The player page's two backdrop layers in one picture: the blurred cover, the moving colour
// wash over it. While the wash moves, each frame is the enlargement of a small frame with the
// cached pictures of the parts above it laid in, written straight into the window where it can.
class PlayerBackdrop : public BackdropView {
public:
    static constexpr double coverBlur = 48;

    PlayerBackdrop(PerformanceService& performance, QWidget* parent);

    void setSong(const std::optional<Song>& song, const QColor& accent);
    void paintLayer(QPainter& painter, const QRectF& area) override;
    bool paintsOpaque() const override { return true; }
    bool settled() const override;
    bool moving() const;
    QRegion changingRegion() const override;
    // A part of the page that paints over the wash and changes more often than it (the
    // visualizer's bars): each frame written past Qt has `paint` draw it too (in the part's
    // pixels), so the part needs no repaint of its own for it.
    void setDirectPart(QWidget* part, std::function<void(QPainter&)> paint);
    // The part's `area` (its pixels) written straight into the window with the wash under it:
    // false where that cannot be done (nothing moves, another widget paints there), for a
    // repaint instead. The next wash frame goes with it when it is due.
    bool writePart(const QRect& area);

protected:
    void composeInto(QImage& picture) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void repaintChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct LayerShape {
        qint64 key = 0;
        int uses = 0;
        quint64 seen = 0;
        SmoothUpscale::Shape shape;
    };

    void writeFrame();
    void watchWindow();
    void collectLayers(QWidget* parent, QPoint origin, QRect clip, double dpr,
        std::vector<SmoothUpscale::Overlay>& overlays, std::vector<CachedLayer*>& laid, QRegion* left = nullptr,
        QRect* part = nullptr);
    // For a frame written past Qt: the parts laid in, what Qt has to paint and where the
    // direct part shows (empty when Qt paints it).
    void gatherDirect(std::vector<SmoothUpscale::Overlay>& overlays, QRegion& left, QRect& part);
    void paintPart(QImage& window, QPoint origin, const QRegion& pieces, const QRect& part);
    const SmoothUpscale::Shape* shapeOf(const CachedLayer* layer, const QImage& picture);
    const QImage& smallFrame(QSize device);

    static constexpr double minReducedSigma = 4;

    CoverBackdrop* m_cover;
    AnimatedCoverGradient* m_gradient;
    QImage m_smallCover;
    quint64 m_smallCoverGeneration = 0;
    bool m_smallCoverBlack = false;
    QImage m_frame;
    quint64 m_frameGeneration = 0;
    QSize m_frameFor;
    QImage m_out;
    SmoothUpscale m_upscale;
    // By layer; node-based, so the shapes stay where they are while a frame uses them.
    std::unordered_map<const CachedLayer*, LayerShape> m_shapes;
    std::vector<QPointer<CachedLayer>> m_laid;
    QRegion m_opaque;
    quint64 m_pass = 0;
    QPointer<QWidget> m_window;
    quint64 m_paintedGeneration = 0;
    bool m_writePending = false;
    QPointer<QWidget> m_part;
    std::function<void(QPainter&)> m_paintPart;
};
