#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>

class QWidget;

// Draws a widget and its children from a picture kept between paints. Over a moving backdrop
// every frame of the backdrop repaints whatever lies above it; with this effect the widgets
// above paint again only after one of them asked for a repaint. Qt drops the effect source's own
// cached picture whenever the widget or a descendant is marked dirty (QPixmapCache then lets go
// of its copy), so the picture held here is stale exactly when it is the last copy left; the
// performance service keeps that cache from trimming itself while idle (PixmapCacheKeeper).
//
// It also carries an opacity, so a fade of the widget keeps the picture. A moving backdrop may
// lay the picture into its own frame (composable); the layer then draws nothing there.
class CachedLayer : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit CachedLayer(QObject* parent = nullptr);

    // Puts a cached layer on `widget` (replacing any effect it had) and returns it. Install it
    // once the widget is in its layout, so layout passes that leave it in place keep the picture.
    static CachedLayer* install(QWidget* widget);
    // The cached layer on `widget`, or null.
    static CachedLayer* of(const QWidget* widget);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // How often the widgets were drawn into the picture.
    int renders() const { return m_renders; }
    // How often it drew its picture itself (not laid in by a backdrop).
    int draws() const { return m_draws; }

    // The picture for a backdrop to lay into its own drawing (device pixels at `dpr`, placed at
    // offset() from the widget), or null while it is stale, fading or off.
    const QImage* composable(double dpr) const;
    QPoint offset() const { return m_offset; }
    // The backdrop drew the picture into `device` already: the next draw there draws nothing.
    void composedInto(const QPaintDevice* device) { m_composedInto = device; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    QPixmap m_picture;
    QImage m_image;
    QPoint m_offset;
    const QPaintDevice* m_composedInto = nullptr;
    double m_opacity = 1;
    int m_renders = 0;
    int m_draws = 0;
};
