/*
 * Plays a tab page's entrance by hiding the page and drawing a snapshot of it on an overlay
 * sibling. The snapshot fades in while rising from 2 % of its height below. When the animation
 * ends, or the page is destroyed, the overlay shows the page again and deletes itself. Starting an
 * entrance first finishes any still running under the same parent.
 */
#include "widgets/shell/TabEntrance.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/shell/NavStyle.h"

void TabEntrance::finishAll(QWidget* host)
{
    if (!host)
        return;
    // Direct children only, because overlays are siblings of the pages they cover.
    for (TabEntrance* entrance : host->findChildren<TabEntrance*>(Qt::FindDirectChildrenOnly))
        entrance->finish();
}

void TabEntrance::play(QWidget* page)
{
    QWidget* host = page ? page->parentWidget() : nullptr;
    finishAll(host);
    // With no parent, no animation allowed or an empty page, the page is shown at once with no
    // overlay.
    if (!host || !AnimationGate::allows(host) || page->size().isEmpty()) {
        if (page)
            page->show();
        return;
    }
    // Grabbed before hiding so the snapshot has the page's content.
    const QPixmap snapshot = page->grab();
    page->hide();
    // Not kept: the overlay is parented to the host and deletes itself in finish.
    new TabEntrance(page, snapshot);
}

TabEntrance::TabEntrance(QWidget* page, QPixmap snapshot)
    : QWidget(page->parentWidget()), m_page(page), m_snapshot(std::move(snapshot))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(page->geometry());
    raise();
    show();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(NavStyle::tabEntranceMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The easing is applied here to the linear animation value.
        m_t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(v.toDouble());
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, &TabEntrance::finish);
    // If the page is destroyed first, the overlay ends too.
    connect(page, &QObject::destroyed, this, &TabEntrance::finish);
    animation->start();
}

void TabEntrance::finish()
{
    if (m_page)
        m_page->show();
    // Cleared so a second finish, as from finishAll after the animation ends, shows nothing again.
    m_page = nullptr;
    hide();
    deleteLater();
}

void TabEntrance::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_t);
    // The snapshot starts 2 % of its height low and settles as t reaches 1. A 500 px page at t 0.5
    // sits 5 px low.
    const double offset = height() * NavStyle::tabSlideShare * (1 - m_t);
    painter.drawPixmap(QRectF(0, offset, width(), height()), m_snapshot, m_snapshot.rect());
}
