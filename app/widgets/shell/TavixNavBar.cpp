/*
 * Draws a row of equal-width navigation cells, each with a pill, an icon and a label whose look
 * follows a per-item level between 0 and 1. setSelected copies the current levels into
 * m_levelFrom, and a single QVariantAnimation eases every level from there toward 1 for the
 * selected item and 0 for the rest, so a transition that is interrupted carries on from where it
 * stood. Mouse clicks and keyboard activation both go through tap, which reports the index through
 * onTap. The keyboard item m_keyItem is kept apart from the selection and only decides where the
 * focus ring goes.
 */
#include "widgets/shell/TavixNavBar.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/FocusRingView.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/TextController.h"

namespace {

// Interpolates each RGBA channel linearly in floating point. t 0 gives a and t 1 gives b; mixing
// black and white at 0.5 gives mid grey. t is not clamped.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

TavixNavBar::TavixNavBar(TextController* search, QWidget* parent)
    : QWidget(parent), m_search(search), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tavixNavBar"));
    setFixedHeight(NavStyle::barHeight);
    setFocusPolicy(Qt::TabFocus);
    // The cue is drawn on the item the keyboard is on.
    Kit::setWantsFocusRing(this, false);
    // The animation only produces a progress value from 0 to 1; the valueChanged handler turns
    // that progress into the per-item levels.
    m_animation->setDuration(NavStyle::pillMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // Each level moves from its snapshot toward its target. For example, a level of 0.4 at t
        // 0.5 heading for 1 becomes 0.7. value(i) returns 0 when the snapshot is shorter than the
        // current list.
        for (int i = 0; i < m_level.size(); ++i)
            m_level[i] = m_levelFrom.value(i) + ((i == m_selected ? 1.0 : 0.0) - m_levelFrom.value(i)) * t;
        update();
    });
}

void TavixNavBar::setItems(const QList<TavixNavItem>& items)
{
    m_items = items;
    // Resets all levels without animation and puts only the selected item back at 1. If m_selected
    // is out of range for the new list, no item is highlighted.
    m_level = QList<double>(items.size(), 0.0);
    if (m_selected >= 0 && m_selected < m_level.size())
        m_level[m_selected] = 1.0;
    update();
}

void TavixNavBar::setTheme(const TavixNavTheme& theme)
{
    m_theme = theme;
    update();
}

void TavixNavBar::setSelected(int index)
{
    // Selecting the current item again neither restarts the animation nor snaps the levels.
    if (index == m_selected)
        return;
    m_selected = index;
    // The animation restarts from t 0, so the snapshot must hold the levels as they are right now,
    // including values partway through a transition.
    m_animation->stop();
    m_levelFrom = m_level;
    if (AnimationGate::allows(this)) {
        m_animation->start();
    } else {
        // When animations are not allowed, the levels jump straight to their final values.
        for (int i = 0; i < m_level.size(); ++i)
            m_level[i] = i == m_selected ? 1.0 : 0.0;
        update();
    }
}

QRect TavixNavBar::itemRect(int index) const
{
    // count is at least 1, so an empty bar never divides by zero. For example, a width of 400 with
    // 4 items gives cells 100 wide. Left to right, index 2 starts at x 200; right to left, index 0
    // takes slot 3 at x 300.
    const int count = std::max<int>(1, int(m_items.size()));
    const double w = double(width()) / count;
    // The tab order reads from the leading side.
    const int slot = layoutDirection() == Qt::RightToLeft ? count - 1 - index : index;
    return QRect(int(slot * w), 0, int(w), height());
}

void TavixNavBar::tap(int index)
{
    // A second tap on the search item while it is already selected selects the whole search text.
    // m_search is a QPointer, so a deleted controller is skipped. tap never changes m_selected;
    // only setSelected does that.
    if (index == m_selected && index == m_searchIndex && m_search)
        m_search->setSelection(0, int(m_search->text().size()));
    if (onTap)
        onTap(index);
}

void TavixNavBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The event is accepted even for other buttons, so the release does not reach the parent.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        // The first cell that contains the release point gets the tap. A point outside every cell
        // does nothing.
        if (itemRect(i).contains(event->position().toPoint())) {
            tap(i);
            return;
        }
    }
}

void TavixNavBar::focusInEvent(QFocusEvent* event)
{
    // On focus in, the keyboard cursor starts on the selected item when it has no item yet or its
    // item is out of range after setItems.
    if (m_keyItem < 0 || m_keyItem >= m_items.size())
        m_keyItem = m_selected;
    update();
    QWidget::focusInEvent(event);
}

void TavixNavBar::focusOutEvent(QFocusEvent* event)
{
    // Repaints so the focus ring is redrawn for the new focus state.
    update();
    QWidget::focusOutEvent(event);
}

void TavixNavBar::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_items.size());
    if (count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The clamp brings a cursor that is -1, or stale after the list shrank, back into range before
    // it moves.
    m_keyItem = std::clamp(m_keyItem, 0, count - 1);
    // The arrows move the way they point: the items read from the leading side.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    switch (event->key()) {
    // Moves stop at either end and never wrap. Right to left, forward is -1, so Right goes to the
    // lower index, which sits further right on screen.
    case Qt::Key_Right: m_keyItem = std::clamp(m_keyItem + forward, 0, count - 1); break;
    case Qt::Key_Left: m_keyItem = std::clamp(m_keyItem - forward, 0, count - 1); break;
    case Qt::Key_Home: m_keyItem = 0; break;
    case Qt::Key_End: m_keyItem = count - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: tap(m_keyItem); break;
    // Unhandled keys, such as Tab for focus traversal, go to the base class and are not accepted
    // here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    update();
}

void TavixNavBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF cell = itemRect(i);
        const double level = m_level.value(i);
        // The pill padding, the pill alpha, the icon scale and both colours all follow the level.
        // At level 0.5, for example, the padding is halfway between the idle and selected values.
        const double pad = NavStyle::pillPadIdle + (NavStyle::pillPadSelected - NavStyle::pillPadIdle) * level;
        const double pillWidth = NavStyle::barIconSize + 2 * pad;
        const QRectF pill(cell.center().x() - pillWidth / 2, 6, pillWidth, NavStyle::pillHeight);
        // An item at level 0 gets no pill at all.
        if (level > 0) {
            QColor fill = m_theme.accent;
            fill.setAlphaF(NavStyle::pillAlpha * level);
            QPainterPath pillPath;
            pillPath.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            painter.fillPath(pillPath, fill);
        }
        const double scale = 1 + (NavStyle::selectedIconScale - 1) * level;
        const double iconSide = NavStyle::barIconSize * scale;
        const QRectF icon(pill.center().x() - iconSide / 2, pill.center().y() - iconSide / 2, iconSide, iconSide);
        // The icon variant switches at the halfway point of the level, and so does the label
        // weight, from 500 to 700.
        Icons::paint(painter, icon, level >= 0.5 ? m_items[i].selectedIcon : m_items[i].icon,
            mix(m_theme.unselected, m_theme.accent, level));

        const QFont font = Fonts::text(NavStyle::barLabelSize, level >= 0.5 ? 700 : 500);
        painter.setFont(font);
        painter.setPen(mix(m_theme.unselected, m_theme.selected, level));
        // The label fills the cell below the pill, inset by 2 px on each side and elided to fit
        // that width.
        const QRectF label(cell.left() + 2, pill.bottom() + 2, cell.width() - 4, cell.bottom() - pill.bottom() - 4);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(m_items[i].label, Qt::ElideRight, int(label.width())));
    }
    // The ring is drawn only when Kit::showsFocus(this) allows it. It goes on the keyboard item's
    // cell, inset by 2 px.
    if (m_keyItem >= 0 && m_keyItem < m_items.size() && Kit::showsFocus(this))
        FocusRingView::paint(
            painter, QRectF(itemRect(m_keyItem)).adjusted(2, 2, -2, -2), m_theme.accent, FocusRingView::defaultRadius);
}
