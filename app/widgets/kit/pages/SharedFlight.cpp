/*
 * prepare pairs the elements two pages show by tag into legs, each with a start box in stack
 * coordinates and an optional pre-blurred shadow, and builds a layer only when at least one leg
 * exists. The constructor conceals both ends of every leg at once. On each animation tick, legs
 * whose destination is gone are dropped and the layer repaints. Each paint moves every copy from
 * its fixed start box toward the destination's current place. The layer lands only after both the
 * animation's finished signal and transitionDone() have come, and not while held; landing shows
 * the ends again and deletes the layer.
 */
#include "widgets/kit/pages/SharedFlight.h"

#include <optional>

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "services/media/ImageBlur.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/pages/SharedElement.h"

namespace {

QRectF placeIn(const QWidget* stack, const QWidget* widget)
{
    if (!widget)
        return {};
    // Inside the stack the position maps directly; otherwise it goes through global coordinates. A
    // null widget gives an empty rect.
    const QPoint origin = stack->isAncestorOf(widget) ? widget->mapTo(stack, QPoint(0, 0))
                                                      : stack->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    return QRectF(origin, QSizeF(widget->size()));
}

// Starts quickly and settles gently, like the page under it.
QEasingCurve flightCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

void conceal(QWidget* widget, bool on)
{
    if (SharedElement* element = SharedElement::of(widget))
        element->setConcealed(on);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

int SharedFlight::durationMs()
{
    return KitStyle::pageTransitionMs;
}

SharedFlight* SharedFlight::prepare(QWidget* stack, QWidget* from, QWidget* to, const Stands& resumeFrom)
{
    if (!stack || !from || !to)
        return nullptr;
    const auto sources = SharedElement::shownIn(from);
    const auto targets = SharedElement::shownIn(to);
    QList<Leg> legs;
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        // Only tags shown on both pages make a leg. The start box is measured once, here; the
        // destination is measured again at every paint.
        SharedElement* source = sources.value(it.key());
        if (!source)
            continue;
        Leg leg{it.key(), source->sharedWidget(), it.value()->sharedWidget(), placeIn(stack, source->sharedWidget()),
            source->sharedRadius()};
        // A stand left by a flight that was cut short replaces the start box and radius, so the
        // copy continues from where it was last seen instead of jumping back to the source.
        if (const auto resumed = resumeFrom.constFind(it.key()); resumed != resumeFrom.constEnd()) {
            leg.start = resumed->box;
            leg.startRadius = resumed->radius;
        }
        takeShadow(leg);
        legs.append(leg);
    }
    if (legs.isEmpty())
        return nullptr;
    return new SharedFlight(stack, std::move(legs));
}

SharedFlight::SharedFlight(QWidget* stack, QList<Leg> legs) : QWidget(stack), m_legs(std::move(legs))
{
    setObjectName(QStringLiteral("sharedFlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(stack->rect());
    for (const Leg& leg : m_legs) {
        // Concealing starts as soon as the flight is prepared, before start(); the destructor or
        // land() undoes it.
        conceal(leg.from, true);
        conceal(leg.to, true);
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs());
    m_animation->setEasingCurve(flightCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        dropLostLegs();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_flown = true;
        maybeLand();
    });
}

SharedFlight::~SharedFlight()
{
    // Deleting the layer by any path shows the ends again. After land() the legs are already
    // cleared, so the loop does nothing.
    for (const Leg& leg : std::as_const(m_legs)) {
        conceal(leg.from, false);
        conceal(leg.to, false);
    }
}

void SharedFlight::start()
{
    show();
    raise();
    m_animation->start();
    Motion::track(m_animation);
}

void SharedFlight::transitionDone()
{
    m_transitionDone = true;
    maybeLand();
}

void SharedFlight::hold(double t)
{
    // The eased value is stored because progress() otherwise returns the animation's already-eased
    // current value. stop() does not emit finished, so a held flight ends only through land().
    m_heldAt = m_animation->easingCurve().valueForProgress(std::clamp(t, 0.0, 1.0));
    m_animation->stop();
    update();
}

void SharedFlight::maybeLand()
{
    // The two events may come in either order; whichever arrives second lands the flight.
    if (m_flown && m_transitionDone && !m_heldAt)
        land();
}

SharedFlight::Stands SharedFlight::land()
{
    Stands stands;
    // A second call returns an empty map, since the layer is already on its way to deletion.
    if (m_landed)
        return stands;
    m_landed = true;
    // Stands are read at the current progress before the legs are cleared, so a cut-short flight
    // can hand them to the next prepare().
    const double t = progress();
    for (const Leg& leg : std::as_const(m_legs)) {
        stands.insert(leg.tag, standAt(leg, t));
        conceal(leg.from, false);
        conceal(leg.to, false);
    }
    m_legs.clear();
    m_animation->stop();
    hide();
    deleteLater();
    return stands;
}

double SharedFlight::progress() const
{
    if (m_heldAt)
        return *m_heldAt;
    // The current value is invalid before the animation starts, so an unstarted flight stands at
    // its start boxes.
    return m_animation->currentValue().isValid() ? m_animation->currentValue().toDouble() : 0.0;
}

SharedFlight::Stand SharedFlight::standAt(const Leg& leg, double t) const
{
    // Example: start (0,0,40,40), destination at (100,200,240,240), t = 0.5 gives the box
    // (50,100,140,140). With the destination gone, the copy stays at its start. The radius comes
    // from the destination's element, or falls back to the start radius.
    const QRectF target = leg.to ? placeIn(parentWidget(), leg.to) : leg.start;
    SharedElement* element = SharedElement::of(leg.to);
    const double radius = element ? element->sharedRadius() : leg.startRadius;
    const QRectF box(mix(leg.start.x(), target.x(), t), mix(leg.start.y(), target.y(), t),
        mix(leg.start.width(), target.width(), t), mix(leg.start.height(), target.height(), t));
    return Stand{box, mix(leg.startRadius, radius, t)};
}

std::optional<SharedFlight::Stand> SharedFlight::standOf(const QString& tag) const
{
    for (const Leg& leg : m_legs) {
        if (leg.tag == tag)
            return standAt(leg, progress());
    }
    return std::nullopt;
}

void SharedFlight::dropLostLegs()
{
    // A destination that went away or was hidden (the page closed, the cover gave way to the
    // lyrics) ends its copy's flight; the element left behind is shown again.
    for (qsizetype i = m_legs.size() - 1; i >= 0; --i) {
        const Leg& leg = m_legs[i];
        if (leg.to && leg.to->isVisible())
            continue;
        conceal(leg.from, false);
        conceal(leg.to, false);
        m_legs.removeAt(i);
    }
}

void SharedFlight::takeShadow(Leg& leg)
{
    // Concealed elements paint nothing, so their own shadow effect shows nothing while the
    // copy flies; the copy casts it instead.
    // Either a drop-shadow effect on the element or a shadow a sibling draws for it.
    const auto shadowOf = [](QWidget* w) -> std::optional<SharedElement::Shadow> {
        if (!w)
            return std::nullopt;
        if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect()))
            return SharedElement::Shadow{effect->color(), effect->offset(), effect->blurRadius()};
        if (SharedElement* element = SharedElement::of(w); element && element->sharedShadow())
            return *element->sharedShadow();
        return std::nullopt;
    };
    const auto fromShadow = shadowOf(leg.from);
    const auto toShadow = shadowOf(leg.to);
    // When both ends have a shadow, the destination's wins; its owner's size and radius shape the
    // image.
    const auto& look = toShadow ? toShadow : fromShadow;
    if (!look)
        return;
    QWidget* owner = toShadow ? leg.to.data() : leg.from.data();
    SharedElement* element = SharedElement::of(owner);
    constexpr double reduction = 4;
    const double pad = look->blurRadius;
    const QSizeF size(owner->size());
    // Example: an owner 200×200 with a blur of 20 gives a pad of 20, so the image is (240/4)+1 =
    // 61 pixels square; the +1 covers the truncation to int.
    QImage shape(QSize(int((size.width() + 2 * pad) / reduction) + 1, int((size.height() + 2 * pad) / reduction) + 1),
        QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        // Painting is scaled down by the reduction, so the rounded rect is drawn in the owner's
        // units and lands at quarter size.
        painter.scale(1 / reduction, 1 / reduction);
        const double radius = element ? element->sharedRadius() : 0;
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(pad, pad), size), radius, radius);
        painter.fillPath(path, look->color);
    }
    // The blur is given pad/2 scaled down by the same reduction: 2.5 for a pad of 20.
    leg.shadow = ImageBlur::gaussian(shape, pad / 2 / reduction);
    leg.shadowOwner = size;
    leg.shadowOffset = look->offset;
    leg.shadowPad = pad;
    // Each end that has a shadow gets weight 1, and paintShadow fades between the two weights, so
    // a shadow only the destination has fades in over the flight.
    leg.shadowAtStart = fromShadow ? 1 : 0;
    leg.shadowAtEnd = toShadow ? 1 : 0;
}

bool SharedFlight::castsShadow(const QString& tag) const
{
    for (const Leg& leg : m_legs) {
        if (leg.tag == tag)
            return !leg.shadow.isNull();
    }
    return false;
}

void SharedFlight::paintShadow(QPainter& painter, const Leg& leg, const QRectF& box, double t) const
{
    const double opacity = mix(leg.shadowAtStart, leg.shadowAtEnd, t);
    // An empty owner size would divide by zero in the scale below, so it draws nothing.
    if (leg.shadow.isNull() || opacity <= 0 || leg.shadowOwner.isEmpty())
        return;
    // The shadow scales with the copy's width (and uses that width ratio for height too). Example:
    // owner width 200 and box width 100 give scale 0.5, so a pad of 20 becomes 10 and the offset
    // is halved.
    const double scale = box.width() / leg.shadowOwner.width();
    const double pad = leg.shadowPad * scale;
    const QRectF area = box.translated(leg.shadowOffset * scale).adjusted(-pad, -pad, pad, pad);
    painter.save();
    painter.setOpacity(opacity);
    painter.drawImage(area, leg.shadow);
    painter.restore();
}

void SharedFlight::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double t = progress();
    for (const Leg& leg : std::as_const(m_legs)) {
        // The copy shows the finished element with the more detail: the larger, once loaded.
        SharedElement* from = SharedElement::of(leg.from);
        SharedElement* to = SharedElement::of(leg.to);
        const auto pixels = [](SharedElement* e) {
            return e ? qint64(e->sharedWidget()->width()) * e->sharedWidget()->height() : -1;
        };
        SharedElement* shuttle = nullptr;
        // The destination is tried first and is replaced only by a strictly larger area, so on
        // equal sizes it wins. Example: a ready 48×48 source and a loading 300×300 destination
        // make the source paint.
        for (SharedElement* candidate : {to, from}) {
            if (candidate && candidate->sharedReady() && (!shuttle || pixels(candidate) > pixels(shuttle)))
                shuttle = candidate;
        }
        // When neither end is ready, the source paints if it still exists, else the destination.
        if (!shuttle)
            shuttle = from ? from : to;
        if (!shuttle)
            continue;
        const Stand stand = standAt(leg, t);
        // The shadow is painted first so it lies under the copy.
        paintShadow(painter, leg, stand.box, t);
        shuttle->paintShared(painter, stand.box, stand.radius);
    }
}
