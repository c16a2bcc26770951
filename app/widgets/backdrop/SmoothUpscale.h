#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <vector>

// Enlarges a 32-bit picture smoothly (bilinear, pixel centres mapped as QPainter's smooth
// transform maps them, edges clamped) straight into another of the same format. The moving
// backdrops draw their soft layers small and enlarge them on every frame: the painter's own
// smooth transform hands each large fill to a thread pool, which costs several times the work.
class SmoothUpscale {
public:
    // A premultiplied picture read once into runs a row, so laying it in does only the work its
    // pixels need: clear runs are skipped, opaque runs are copied and nothing under them is made,
    // and runs of the picture's one translucent fill colour are blended from that colour. The
    // rest is blended pixel by pixel. The shape keeps the pixels it needs itself.
    class Shape {
    public:
        static Shape of(const QImage& picture);
        bool empty() const { return m_rowStarts.empty(); }
        // The picture's size, and a rectangle of it all opaque (empty when it has none).
        QSize size() const { return m_size; }
        QRect opaqueRect() const { return m_opaque; }

    private:
        friend class SmoothUpscale;
        enum class Kind : quint8 { clear, solid, fill, mixed };
        struct Run {
            int left;
            int right; // one past the last pixel
            Kind kind;
            size_t pixels; // where its pixels start in m_pixels
        };
        std::vector<Run> m_runs;
        // The pixels of the solid and mixed runs one after another: a frame reads them in order
        // instead of here and there in the picture.
        std::vector<quint32> m_pixels;
        std::vector<int> m_rowStarts;
        QSize m_size;
        QRect m_opaque;
        quint32 m_fill = 0;
    };

    // A premultiplied picture laid over the enlargement as it is made, at `at` in the target's
    // pixels and only inside `clip`; with its shape when it has been read into one.
    struct Overlay {
        const QImage* picture;
        QPoint at;
        QRect clip;
        const Shape* shape = nullptr;
    };

    // Fills all of `target` from all of `source`; both 32 bits a pixel (RGB32 or premultiplied
    // ARGB32), `source` no larger than `target`.
    void into(const QImage& source, QImage& target);
    // Fills `area` of `target` (its pixels) and lays `overlays` over it in their order, row by
    // row while each row is still at hand: one pass over the target instead of one per picture.
    void into(const QImage& source, QImage& target, const QRect& area, const std::vector<Overlay>& overlays);
    // The same for a target of `size` whose pixels lie in `out` shifted by `origin` (a piece of
    // a larger picture, such as the window's), over all of `region` at once.
    void into(const QImage& source, QSize size, QImage& out, QPoint origin, const QRegion& region,
        const std::vector<Overlay>& overlays);

private:
    struct Tap {
        int first;
        int second;
        unsigned weight; // of the second, in 256ths
    };
    struct Piece {
        int left;
        int right;
    };
    struct RowRun {
        size_t overlay;
        int left;
        int right;
        Shape::Kind kind;
        const quint32* pixels; // from `left` on; none for a fill
    };
    // One step of a target row: the enlargement (clear) or a run of a picture laid in.
    // In the order that packs it into 24 bytes: a frame reads the steps of all its rows.
    struct Step {
        int left;
        int right;
        quint32 fill;
        Shape::Kind kind;
        // A fill over nothing but the enlargement: both made in one pass.
        bool onWash;
        const quint32* pixels; // from `left` on
    };
    // What a plan was made for, an overlay at a time: the same pictures at the same places give
    // the same steps.
    struct OverlayKey {
        const uchar* bits;
        qint64 cacheKey;
        QSize size;
        QPoint at;
        QRect clip;
        const Shape* shape;
        bool operator==(const OverlayKey&) const = default;
    };
    // A source row widened: kept while the rows of a target being made still need it.
    struct Slot {
        int row = -1;
        int left = 0;
        int right = 0;
    };
    static std::vector<Tap> taps(int from, int to);
    const quint32* widened(const QImage& source, int y, int left, int right);
    void makeRow(int y, const uchar* a, const uchar* b, unsigned weight, int left, int right, quint32* row) const;
    void prepare(const QImage& source, QSize target);
    void plan(const std::vector<Overlay>& overlays);
    void planRow(int y, const std::vector<Overlay>& overlays, const std::vector<QRect>& spans);
    void runsOfRow(int y, const std::vector<Overlay>& overlays, const std::vector<QRect>& spans);
    void cut(std::vector<Piece>& pieces, int left, int right);
    static void take(const Step& step, quint32* row, int left, int right);

    QSize m_from;
    QSize m_to;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<quint32> m_wide; // two widened source rows
    Slot m_slots[2];
    std::vector<quint32> m_firsts;
    std::vector<quint32> m_seconds;
    std::vector<quint16> m_weights;
    std::vector<int> m_firstColumns;
    std::vector<int> m_secondColumns;
    std::vector<quint32> m_columnWeights; // w << 7 in both halves
    std::vector<RowRun> m_rowRuns;
    std::vector<size_t> m_solids; // of m_rowRuns
    std::vector<Piece> m_pieces;
    std::vector<Piece> m_cutScratch;
    // The steps of every target row over the whole target, kept while the pictures stay: a frame
    // then only replays them inside its area. A changed picture replans the rows it covers.
    std::vector<std::vector<Step>> m_plan;
    std::vector<Step> m_flat;
    std::vector<size_t> m_flatStarts;
    std::vector<OverlayKey> m_planned;
    QSize m_planSize;
};
