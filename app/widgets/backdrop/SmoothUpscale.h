#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Enlarges a 32-bit picture smoothly (bilinear, pixel centres mapped as QPainter's smooth
// transform maps them, edges clamped) straight into another of the same format. The moving
// backdrops draw their soft layers small and enlarge them on every frame: the painter's own
// smooth transform hands each large fill to a thread pool, which costs several times the work.
class SmoothUpscale {
public:
    // A premultiplied picture laid over the enlargement as it is made, at `at` in the target's
    // pixels and only inside `clip`.
    struct Overlay {
        const QImage* picture;
        QPoint at;
        QRect clip;
    };

    // Fills all of `target` from all of `source`; both 32 bits a pixel (RGB32 or premultiplied
    // ARGB32), `source` no larger than `target`.
    void into(const QImage& source, QImage& target);
    // Fills `area` of `target` (its pixels) and lays `overlays` over it in their order, row by
    // row while each row is still at hand: one pass over the target instead of one per picture.
    void into(const QImage& source, QImage& target, const QRect& area, const std::vector<Overlay>& overlays);
    // The same for a target of `size` whose pixels lie in `out` shifted by `origin` (a piece of
    // a larger picture, such as the window's).
    void into(const QImage& source, QSize size, QImage& out, QPoint origin, const QRect& area,
        const std::vector<Overlay>& overlays);

private:
    struct Tap {
        int first;
        int second;
        unsigned weight; // of the second, in 256ths
    };
    static std::vector<Tap> taps(int from, int to);
    void prepare(const QImage& source, QSize target);

    QSize m_from;
    QSize m_to;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<quint32> m_wide;
    std::vector<quint32> m_firsts;
    std::vector<quint32> m_seconds;
    std::vector<quint16> m_weights;
};
