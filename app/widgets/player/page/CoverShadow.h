#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// The soft shadow under the player's cover, drawn by a widget behind it. A graphics effect on
// the cover would render the cover offscreen and blur it again on every repaint of what lies
// behind (the moving backdrop repaints many times a second); this one blurs once per cover size
// and then only copies its picture. It follows the cover's place, size and visibility.
//
// It lives in `holder`, the cover's parent or a wider ancestor: the shadow reaches past the
// cover's sides, and a parent no wider than the cover would cut it off there.
class CoverShadow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double cornerRadius = 0;
        QColor color;
        QPointF offset;
        double blurRadius = 0;
    };

    CoverShadow(QWidget* cover, const Look& look, QWidget* holder = nullptr);

    // Takes the cover's place, size and visibility now (a cover hidden before it was first
    // shown sends no event).
    void follow();

    // The shadow picture for a cover of `side` logical pixels at `dpr`; its top-left corner
    // lies at `origin` from the cover's (logical pixels). Made by the toolkit's own drop
    // shadow, so it looks the same as one.
    static QImage render(const Look& look, int side, double dpr, QPoint* origin);
    // How often the picture was made (tests).
    int renders() const { return m_renders; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The child of the holder that is or holds the cover: the shadow lies just under it.
    QWidget* coverBranch() const;

    QPointer<QWidget> m_cover;
    Look m_look;
    QImage m_picture;
    QPoint m_origin;
    int m_renderedSide = -1;
    int m_renders = 0;
};
