#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

// The base of the backdrop's views. Qt widgets have no repaint boundary: whatever a
// transparent page repaints, the widgets under it repaint too. A backdrop view therefore
// composes its layer once into a cached picture and only copies the exposed rectangle from
// it; the picture is recomposed only after invalidate() (a new style, song, bake, size or
// animation frame).
//
// A view may hold the content drawn over it (setContent) and may be drawn into another
// backdrop view (hidden, as a layer): then its changes reach the outer view through
// layerChanged(), and its animations follow the outer view's visibility (gateHost).
class BackdropView : public QWidget {
    Q_OBJECT
public:
    explicit BackdropView(QWidget* parent = nullptr);

    // Draws the layer into `area` (logical pixels).
    virtual void paintLayer(QPainter& painter, const QRectF& area) = 0;

    // The widget shown over the backdrop, filling it; the view owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The composed picture in device pixels, recomposed when stale; a new generation each time.
    const QImage& composed();
    quint64 generation() const { return m_generation; }

    // The widget whose visibility decides whether this view may animate: itself, or the
    // outer view it is drawn into.
    QWidget* gateHost() const;
    void setGateHost(QWidget* host);

    // The nearest backdrop view that `widget` is drawn over (an ancestor), or null.
    static BackdropView* behind(const QWidget* widget);

    // The one opaque colour the whole layer is, when it is one: then the view paints it
    // without composing a picture, and glass over it needs no blur.
    virtual std::optional<QColor> flatFill() const { return std::nullopt; }

    // False while the view still waits for a picture or a palette (screenshots wait for it).
    virtual bool settled() const { return true; }

    // Adopts `layer` as a hidden child drawn by this view: its changes invalidate this view.
    void adoptLayer(BackdropView* layer);

Q_SIGNALS:
    // The layer's picture changed (after invalidate()).
    void layerChanged();
    // A moving layer's frame reached the window in `region` (view coordinates), painted or
    // written straight.
    void framePainted(const QRegion& region);

protected:
    void invalidate();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void gateHostChanged() {}
    // True when paintLayer covers its whole area with opaque paint (no black ground first).
    virtual bool paintsOpaque() const { return false; }
    // Composes the layer into `picture` (device pixels, RGB32, already of the view's size and
    // pixel ratio): by default a black ground unless paintsOpaque(), then paintLayer. A moving
    // layer may write the pixels itself.
    virtual void composeInto(QImage& picture);
    // What a new picture of the layer repaints: all of the view, but where a view knows that
    // what it shows over the layer covers it with unchanging opaque pixels.
    virtual QRegion changingRegion() const { return rect(); }
    // Shows a new picture of the layer: by default an update of changingRegion().
    virtual void repaintChanged() { update(changingRegion()); }

private:
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_gateHost;
    QImage m_cache;
    bool m_stale = true;
    quint64 m_generation = 0;
};
