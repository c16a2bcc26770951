#pragma once

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

// A widget that stands for one thing on two pages, such as the now-playing cover of a bar and
// of the player page. When the page stack moves between two pages that each show an element
// of the same tag, a copy flies from the old place to the new one above the page transition,
// and both real elements are concealed only while it flies. A widget class takes part by
// deriving from this, painting nothing while concealed(), and drawing itself at any size in
// paintShared().
class SharedElement {
public:
    explicit SharedElement(QWidget* self) : m_self(self) {}
    virtual ~SharedElement() = default;
    SharedElement(const SharedElement&) = delete;
    SharedElement& operator=(const SharedElement&) = delete;

    void setSharedTag(const QString& tag) { m_tag = tag; }
    const QString& sharedTag() const { return m_tag; }

    // Draws the element into `box` (coordinates of the painter) with corners of `radius`.
    virtual void paintShared(QPainter& painter, const QRectF& box, double radius) const = 0;
    // The corner radius the element has in its place.
    virtual double sharedRadius() const { return 0; }
    // False while what paintShared draws is not final yet (a picture still loading).
    virtual bool sharedReady() const { return true; }

    // The soft shadow the element casts when a sibling (`caster`) draws it rather than a
    // graphics effect: the copy casts it in flight, and the caster is repainted as the element
    // is concealed or shown (it paints nothing while its element is concealed).
    struct Shadow {
        QColor color;
        QPointF offset;
        double blurRadius = 0;
    };
    void setSharedShadow(const Shadow& shadow, QWidget* caster);
    const Shadow* sharedShadow() const { return m_shadowCaster ? &m_shadow : nullptr; }

    bool concealed() const { return m_concealed; }
    void setConcealed(bool on);
    QWidget* sharedWidget() const { return m_self; }

    // The element of `widget` (a widget deriving from SharedElement), or null.
    static SharedElement* of(QWidget* widget);
    // The tagged elements shown in `page` (visible in it, with an area), the first of each tag.
    static QHash<QString, SharedElement*> shownIn(QWidget* page);

private:
    QWidget* m_self;
    QString m_tag;
    bool m_concealed = false;
    Shadow m_shadow;
    QPointer<QWidget> m_shadowCaster;
};
