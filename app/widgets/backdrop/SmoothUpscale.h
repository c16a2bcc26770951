#pragma once

#include <QImage>
#include <QSize>
#include <vector>

// Enlarges a 32-bit picture smoothly (bilinear, pixel centres mapped as QPainter's smooth
// transform maps them, edges clamped) straight into another of the same format. The moving
// backdrops draw their soft layers small and enlarge them on every frame: the painter's own
// smooth transform hands each large fill to a thread pool, which costs several times the work.
class SmoothUpscale {
public:
    // Fills all of `target` from all of `source`; both 32 bits a pixel (RGB32 or premultiplied
    // ARGB32), `source` no larger than `target`.
    void into(const QImage& source, QImage& target);

private:
    struct Tap {
        int first;
        int second;
        unsigned weight; // of the second, in 256ths
    };
    static std::vector<Tap> taps(int from, int to);

    QSize m_from;
    QSize m_to;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<quint32> m_wide;
    std::vector<quint32> m_firsts;
    std::vector<quint32> m_seconds;
    std::vector<quint16> m_weights;
};
