/*
 * Paints the side navigation and handles its mouse, keyboard and focus input itself, with no child
 * widgets. itemRect stacks the items under the header and adds a progress row after the Downloader
 * item while a download is busy. Hit testing, drop slots, the size hint and painting all rely on
 * it. A selection change animates a level per item between 0 and 1, which drives row fill, icon
 * colour, icon choice and label weight. Pressing and dragging past the drag distance moves an item
 * under the cursor and reports onReorder; a plain click reports onSelect. Keyboard focus moves a
 * separate key item.
 */
#include "widgets/shell/SideNav.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "services/downloads/DownloaderProgress.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/FocusRingView.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"

namespace {

double luminance(const QColor& c)
{
    // sRGB relative luminance: each channel is linearised, then weighted. paintHeader picks a
    // black icon above 0.5; pure blue gives 0.0722 and so gets a white icon.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

SideNav::SideNav(DownloaderProgress* progress, QWidget* parent)
    : QWidget(parent), m_progress(progress), m_selection(new QVariantAnimation(this)),
      m_sweep(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("sideNav"));
    setFixedWidth(NavStyle::sideWidth);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    // The cue is drawn on the item the keyboard is on.
    Kit::setWantsFocusRing(this, false);
    m_selection->setDuration(NavStyle::itemAnimMs);
    m_selection->setEasingCurve(QEasingCurve::OutCubic);
    m_selection->setStartValue(0.0);
    m_selection->setEndValue(1.0);
    // Each tick blends every level from its value when the animation started toward 1 for the
    // selected item and 0 for the others. A change made mid-animation therefore continues from the
    // current levels. Missing entries in m_levelFrom count as 0.
    connect(m_selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        for (int i = 0; i < m_level.size(); ++i) {
            const double target = m_selected == i ? 1.0 : 0.0;
            m_level[i] = m_levelFrom.value(i) + (target - m_levelFrom.value(i)) * t;
        }
        update();
    });
    m_sweep->setDuration(NavStyle::progressSweepMs);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    // A loop count of −1 repeats until followProgress stops it.
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (progress)
        connect(progress, &DownloaderProgress::changed, this, &SideNav::followProgress);
    // followProgress also runs on the gate's callback, so the sweep starts or stops with what the
    // gate allows.
    AnimationGate::watch(this, [this] { followProgress(); });
}

void SideNav::setItems(const QList<TavixNavItem>& items)
{
    m_items = items;
    // Levels reset without animating; a selection that is still in range shows fully selected at
    // once.
    m_level = QList<double>(items.size(), 0.0);
    if (m_selected && *m_selected < m_level.size())
        m_level[*m_selected] = 1.0;
    updateGeometry();
    update();
}

void SideNav::setSelected(std::optional<int> position)
{
    // Reselecting the same position neither restarts nor resets the animation.
    if (position == m_selected)
        return;
    m_selected = position;
    animateSelection();
}

void SideNav::setDownloaderPosition(int position)
{
    m_downloader = position;
    update();
}

void SideNav::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

void SideNav::animateSelection()
{
    m_selection->stop();
    m_levelFrom = m_level;
    // When animation is not allowed, levels jump straight to their targets.
    if (!AnimationGate::allows(this)) {
        for (int i = 0; i < m_level.size(); ++i)
            m_level[i] = m_selected == i ? 1.0 : 0.0;
        update();
        return;
    }
    m_selection->start();
}

DownloaderStatus SideNav::progress() const
{
    return m_progress ? m_progress->status() : DownloaderStatus();
}

bool SideNav::progressShown() const
{
    return progress().busy && m_downloader >= 0 && m_downloader < m_items.size();
}

void SideNav::followProgress()
{
    const auto status = progress();
    // The sweep runs only while busy with no known fraction; a known fraction draws a filled bar
    // instead.
    const bool sweeping = status.busy && !status.fraction && AnimationGate::allows(this);
    if (sweeping && m_sweep->state() != QAbstractAnimation::Running)
        m_sweep->start();
    else if (!sweeping)
        m_sweep->stop();
    // The progress row changes the height that sizeHint reports.
    updateGeometry();
    update();
}

QString SideNav::percentText(double fraction)
{
    // The small epsilon keeps 0.29 at 29: 0.29 × 100 is 28.999… in binary.
    return QStringLiteral("%") + QString::number(static_cast<int>(std::floor(fraction * 100 + 1e-9)));
}

QRect SideNav::itemRect(int position) const
{
    // Item 0 starts at 64 + 12 = 76 and each item below adds 48. With the Downloader at 0 and
    // progress shown, item 1 starts at 76 + 48 + 16 = 140.
    int y = NavStyle::headerHeight + NavStyle::sidePadding;
    for (int i = 0; i < position; ++i) {
        y += NavStyle::itemHeight + NavStyle::itemSpacing;
        if (i == m_downloader && progressShown())
            y += NavStyle::progressRowHeight;
    }
    return QRect(NavStyle::sidePadding, y, width() - 2 * NavStyle::sidePadding, NavStyle::itemHeight);
}

QSize SideNav::sizeHint() const
{
    // The rectangle one past the last item gives the y where another item would start. With 3
    // items and no progress that is 220, so the hint is 232.
    const QRect last = itemRect(int(m_items.size()));
    return QSize(NavStyle::sideWidth, last.top() + NavStyle::sidePadding);
}

int SideNav::itemAt(QPoint point) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(point))
            return i;
    }
    return -1;
}

int SideNav::dropSlot(int y) const
{
    // The slot is one past the last item whose centre lies above y. A y just below item 1's centre
    // gives slot 2, and a y above item 0's centre gives 0.
    int slot = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).center().y() < y)
            slot = i + 1;
    }
    return slot;
}

std::optional<std::pair<int, int>> SideNav::dropMove(int from, int slot)
{
    int to = slot;
    // The slot counts the dragged item still in place, so a slot after it drops by one once the
    // item is removed. From 0 into slot 3 moves to 2. From 2 into slot 2 or 3 stays put and
    // returns none.
    if (from < to)
        --to;
    if (from == to)
        return std::nullopt;
    return std::make_pair(from, to);
}

void SideNav::mousePressEvent(QMouseEvent* event)
{
    // Every press is accepted, other buttons included, so none reaches the parent.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = itemAt(event->position().toPoint());
    m_pressAt = event->position().toPoint();
}

void SideNav::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    if (m_dragging >= 0) {
        m_dragY = at.y();
        update();
        return;
    }
    // A drag begins only with the left button held and after moving at least the platform's drag
    // distance, measured as a Manhattan length.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton)
        && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = m_pressed;
        // The grab offset keeps the item's top at the same distance above the cursor throughout
        // the drag.
        m_dragGrab = m_pressAt.y() - itemRect(m_pressed).top();
        m_dragY = at.y();
        update();
    }
    setCursor(itemAt(at) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SideNav::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    // Copied and cleared first, so the press and any drag end whichever button is released.
    const int pressed = m_pressed;
    const int dragging = m_dragging;
    m_pressed = -1;
    m_dragging = -1;
    update();
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging >= 0) {
        if (const auto move = dropMove(dragging, dropSlot(at.y())); move && onReorder)
            onReorder(move->first, move->second);
        return;
    }
    // A click counts only when released over the same item it was pressed on.
    if (pressed >= 0 && itemAt(at) == pressed && onSelect)
        onSelect(pressed);
}

void SideNav::focusInEvent(QFocusEvent* event)
{
    // An out-of-range key item falls back to the selection, or to 0 when nothing is selected.
    if (m_keyItem < 0 || m_keyItem >= m_items.size())
        m_keyItem = m_selected.value_or(0);
    update();
    QWidget::focusInEvent(event);
}

void SideNav::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void SideNav::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_items.size());
    if (count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Clamped because the items may have shrunk since the key item was last set.
    m_keyItem = std::clamp(m_keyItem, 0, count - 1);
    switch (event->key()) {
    case Qt::Key_Up: m_keyItem = std::max(0, m_keyItem - 1); break;
    case Qt::Key_Down: m_keyItem = std::min(count - 1, m_keyItem + 1); break;
    case Qt::Key_Home: m_keyItem = 0; break;
    case Qt::Key_End: m_keyItem = count - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (onSelect)
            onSelect(m_keyItem);
        break;
    // Other keys go to the base class without being accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    update();
}

void SideNav::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHeader(painter);
    for (int i = 0; i < m_items.size(); ++i) {
        // The dragged item is skipped here and painted last, so it lies on top.
        if (i == m_dragging)
            continue;
        paintItem(painter, i, itemRect(i), m_level.value(i));
        if (i == m_downloader && progressShown()) {
            const QRect item = itemRect(i);
            paintProgress(painter,
                QRectF(item.left() + NavStyle::itemInset, item.bottom() + 1, item.width() - 2 * NavStyle::itemInset,
                    NavStyle::progressRowHeight));
        }
    }
    if (m_dragging >= 0) {
        QRectF r = itemRect(m_dragging);
        r.moveTop(m_dragY - m_dragGrab);
        // At least 0.5, so the dragged item also takes the selected icon and the heavier label.
        paintItem(painter, m_dragging, r, std::max(m_level.value(m_dragging), 0.5));
    }
    // No focus ring during a drag, and only when Kit::showsFocus allows it.
    if (m_dragging < 0 && m_keyItem >= 0 && m_keyItem < m_items.size() && Kit::showsFocus(this))
        FocusRingView::paint(painter, itemRect(m_keyItem), m_accent, NavStyle::itemRadius);
}

void SideNav::paintHeader(QPainter& painter)
{
    // Centres the badge in the header, lowered by half the padding: (64 − 36) / 2 + 6 = 20.
    const double top = (NavStyle::headerHeight - NavStyle::badgeSize) / 2.0 + NavStyle::sidePadding / 2.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double badgeLeft =
        rtl ? width() - NavStyle::sidePadding - 4 - NavStyle::badgeSize : NavStyle::sidePadding + 4;
    const QRectF badge(badgeLeft, top, NavStyle::badgeSize, NavStyle::badgeSize);
    QColor shadow = m_accent;
    shadow.setAlphaF(0.4 * 0.35);
    // Three translucent accent ellipses are drawn larger each time and shifted 2 px down. Their
    // overlap is densest near the badge, giving a soft shadow.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(badge.adjusted(-i * 2, -i * 2 + 2, i * 2, i * 2 + 2));
    }
    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
    fill.setColorAt(0, m_accent);
    const QColor dark = QColor::fromRgbF(m_accent.redF() * (1 - NavStyle::badgeDarken),
        m_accent.greenF() * (1 - NavStyle::badgeDarken), m_accent.blueF() * (1 - NavStyle::badgeDarken));
    fill.setColorAt(1, dark);
    painter.setBrush(fill);
    painter.drawEllipse(badge);
    const QColor onAccent = luminance(m_accent) > 0.5 ? Qt::black : Qt::white;
    const double inset = (NavStyle::badgeSize - NavStyle::badgeIconSize) / 2.0;
    Icons::paint(painter, badge.adjusted(inset, inset, -inset, -inset), Icons::headphones, onAccent);

    QFont font = Fonts::text(NavStyle::headerTextSize, 900);
    font.setLetterSpacing(QFont::AbsoluteSpacing, NavStyle::headerLetterSpacing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // 228 − 36 − 12 − 24 − 4 = 152 px for the title. The 4 matches the badge's extra inset.
    const double textWidth = width() - NavStyle::badgeSize - NavStyle::headerGap - 2 * NavStyle::sidePadding - 4;
    // In right-to-left layout the badge sits on the right, so the text starts at the left padding.
    const double textLeft = rtl ? NavStyle::sidePadding : badge.right() + NavStyle::headerGap;
    const QRectF textRect(textLeft, badge.top(), textWidth, badge.height());
    const QString text =
        QFontMetrics(font).elidedText(QStringLiteral("Tavix Music"), Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, text);
}

void SideNav::paintItem(QPainter& painter, int position, QRectF rect, double level)
{
    const TavixNavItem& item = m_items[position];
    if (level > 0) {
        QPainterPath row;
        row.addRoundedRect(rect, NavStyle::itemRadius, NavStyle::itemRadius);
        painter.fillPath(row, withAlpha(Qt::white, NavStyle::selectedFillAlpha * level));
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double iconLeft =
        rtl ? rect.right() - NavStyle::itemInset - NavStyle::itemIconSize : rect.left() + NavStyle::itemInset;
    const QRectF icon(
        iconLeft, rect.center().y() - NavStyle::itemIconSize / 2.0, NavStyle::itemIconSize, NavStyle::itemIconSize);
    const QColor idleIcon = withAlpha(Qt::white, NavStyle::idleIconOpacity);
    // Blends white at 0.6 alpha toward the accent at full alpha by the level. For a pure red
    // accent at level 0.5, this gives r 1, g 0.5, b 0.5 and alpha 0.8.
    const QColor iconColor = QColor::fromRgbF(idleIcon.redF() + (m_accent.redF() - idleIcon.redF()) * level,
        idleIcon.greenF() + (m_accent.greenF() - idleIcon.greenF()) * level,
        idleIcon.blueF() + (m_accent.blueF() - idleIcon.blueF()) * level,
        NavStyle::idleIconOpacity + (1 - NavStyle::idleIconOpacity) * level);
    Icons::paint(painter, icon, level >= 0.5 ? item.selectedIcon : item.icon, iconColor);

    QFont font = Fonts::text(NavStyle::itemLabelSize, level >= 0.5 ? 800 : 600);
    painter.setFont(font);
    painter.setPen(withAlpha(Qt::white, NavStyle::idleLabelOpacity + (1 - NavStyle::idleLabelOpacity) * level));
    const double textStart = NavStyle::itemInset + NavStyle::itemIconSize + NavStyle::itemIconGap;
    // The leading side skips the inset, the icon and the gap (48 px), and the trailing side keeps
    // only the inset.
    QRectF text = rect.adjusted(rtl ? NavStyle::itemInset : textStart, 0, rtl ? -textStart : -NavStyle::itemInset, 0);
    const QString label = QFontMetrics(font).elidedText(item.label, Qt::ElideRight, int(text.width()));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, label);
}

void SideNav::paintProgress(QPainter& painter, QRectF row)
{
    const auto status = progress();
    QString text;
    QFont font = Fonts::text(NavStyle::progressTextSize, 700);
    double lineWidth = row.width();
    if (status.fraction) {
        text = percentText(*status.fraction);
        // A known fraction shortens the line by the width of the percent text plus the gap.
        lineWidth -= QFontMetrics(font).horizontalAdvance(text) + NavStyle::progressGap;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double lineLeft = rtl ? row.right() - lineWidth : row.left();
    const QRectF track(
        lineLeft, row.center().y() - NavStyle::progressHeight / 2.0, lineWidth, NavStyle::progressHeight);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, NavStyle::progressRadius, NavStyle::progressRadius);
    painter.fillPath(trackPath, withAlpha(Qt::white, NavStyle::progressTrackOpacity));
    QRectF bar = track;
    if (status.fraction) {
        // Fills from the leading edge, so in right-to-left layout the bar is moved to the track's
        // right end.
        bar.setWidth(track.width() * std::clamp(*status.fraction, 0.0, 1.0));
        if (rtl)
            bar.moveRight(track.right());
    } else {
        const double t = m_sweep->currentValue().toDouble();
        bar.setWidth(track.width() * 0.3);
        // A segment 30 % of the track wide slides from fully before the track at t 0 to fully past
        // it at t 1, cut to the track. On a 100 px track starting at 0, t 0.5 puts the segment at
        // 35..65.
        bar.moveLeft(track.left() - bar.width() + (track.width() + bar.width()) * t);
        bar = bar.intersected(track);
    }
    painter.save();
    // Clipped to the rounded track so the bar's ends keep the track's shape.
    painter.setClipPath(trackPath);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, NavStyle::progressRadius, NavStyle::progressRadius);
    painter.fillPath(barPath, m_accent);
    painter.restore();
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(m_accent);
        // The percent text sits on the trailing side of the line, separated by the gap.
        const QRectF textRect = rtl
            ? QRectF(row.left(), row.top(), row.width() - lineWidth - NavStyle::progressGap, row.height())
            : QRectF(track.right() + NavStyle::progressGap, row.top(), row.right() - track.right(), row.height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, text);
    }
}
