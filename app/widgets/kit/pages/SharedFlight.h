#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class QVariantAnimation;
class SharedElement;

// The layer over a page stack on which shared elements fly from the page being left to the
// page being shown. It conceals the real elements while it flies and lands (shows them again
// and goes away) once both its own animation and the page transition under it have ended, so
// no frame shows neither the copy nor the element.
class SharedFlight : public QWidget {
    Q_OBJECT
public:
    // Where the copy of a flight that is cut short stood.
    struct Stand {
        QRectF box;
        double radius = 0;
    };
    using Stands = QHash<QString, Stand>;

    // Pairs the shown elements of `from` and `to` by tag, conceals them and returns the flight
    // over `stack`, or null when no tag is shown on both pages. A copy whose tag is in
    // `resumeFrom` starts where that earlier flight left it.
    static SharedFlight* prepare(QWidget* stack, QWidget* from, QWidget* to, const Stands& resumeFrom = {});

    ~SharedFlight() override;

    void start();
    // The page transition under the flight has ended.
    void transitionDone();
    // Ends the flight at once: shows the real elements again and deletes the layer. Returns
    // where the copies stood.
    Stands land();
    // Stops the copies at progress t (0..1) until land(): a still of the flight for screenshots.
    void hold(double t);

    // Where the copy of `tag` stands now, in the stack's coordinates; none without that tag.
    std::optional<Stand> standOf(const QString& tag) const;
    // Whether the copy of `tag` casts the shadow of one of its ends.
    bool castsShadow(const QString& tag) const;
    QVariantAnimation* animation() const { return m_animation; }

    static int durationMs();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Leg {
        QString tag;
        QPointer<QWidget> from;
        QPointer<QWidget> to;
        QRectF start;
        double startRadius = 0;
        // The drop shadow one end casts (the player page's cover), grown and faded with the copy.
        QImage shadow;      // blurred, at a quarter of its size
        QSizeF shadowOwner; // the size of the element casting it
        QPointF shadowOffset;
        double shadowPad = 0;
        double shadowAtStart = 0;
        double shadowAtEnd = 0;
    };
    static void takeShadow(Leg& leg);
    void paintShadow(QPainter& painter, const Leg& leg, const QRectF& box, double t) const;

    SharedFlight(QWidget* stack, QList<Leg> legs);
    Stand standAt(const Leg& leg, double t) const;
    double progress() const;
    void dropLostLegs();
    void maybeLand();

    QList<Leg> m_legs;
    QVariantAnimation* m_animation;
    bool m_flown = false;
    bool m_transitionDone = false;
    bool m_landed = false;
    std::optional<double> m_heldAt;
};
