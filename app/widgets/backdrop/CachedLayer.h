#pragma once

#include <QGraphicsEffect>
#include <QPixmap>

class QWidget;

// Draws a widget and its children from a picture kept between paints. Over a moving backdrop
// every frame of the backdrop repaints whatever lies above it; with this effect the widgets
// above paint again only after one of them asked for a repaint. Qt drops the effect source's own
// cached picture whenever the widget or a descendant is marked dirty (QPixmapCache then lets go
// of its copy), so the picture held here is stale exactly when it is the last copy left.
//
// It also carries an opacity, so a fade of the widget keeps the picture.
class CachedLayer : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit CachedLayer(QObject* parent = nullptr);

    // Puts a cached layer on `widget` (replacing any effect it had) and returns it.
    static CachedLayer* install(QWidget* widget);
    // The cached layer on `widget`, or null.
    static CachedLayer* of(const QWidget* widget);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // How often the widgets were drawn into the picture.
    int renders() const { return m_renders; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    QPixmap m_picture;
    QPoint m_offset;
    double m_opacity = 1;
    int m_renders = 0;
};
