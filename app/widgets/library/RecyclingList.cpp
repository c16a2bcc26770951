/*
 * Shows a long list by giving widgets only to the rows in view. Row widgets come from per-kind
 * pools or the factory, layoutRows places them, and the binder fills them. Rows that leave the
 * view are hidden and pooled again. The scroll range comes from header height plus count times row
 * height, not from child widgets. A header can scroll with the rows. When a move callback is set,
 * rows can be dragged to reorder: the viewport grabs the mouse, and the callback gets the source
 * index and the drop slot on release. playEntrance arms a staggered fade-in that starts at the
 * next setCount.
 */
#include "widgets/library/RecyclingList.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/library/SongRow.h"

namespace {

// These properties are stored on the widgets: the kind a row was made for, and whether a child is
// a drag handle.
const char* kindProperty = "recyclingKind";
const char* handleProperty = "recyclingDragHandle";

// Each row's fade lasts a base time plus one step per index, capped at rowFadeMaxSteps. For
// example, with 200 ms, 30 ms steps and a cap of 10, row 3 gets 290 ms, and rows 10 and up all get
// 500 ms.
int entranceMs(int index)
{
    return LibraryStyle::rowFadeMs + LibraryStyle::rowFadeStepMs * std::min(index, LibraryStyle::rowFadeMaxSteps);
}

} // namespace

RecyclingList::RecyclingList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral(
        "QAbstractScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,60); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // The animation's value counts milliseconds up to the longest row's duration, so entranceOf
    // can divide it by each row's own duration.
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(double(entranceMs(LibraryStyle::rowFadeMaxSteps)));
    m_entrance.setDuration(entranceMs(LibraryStyle::rowFadeMaxSteps));
    // Every tick lays the rows out again to move their offsets. When it finishes, the entrance is
    // turned off and one more layout drops the opacity effects.
    connect(&m_entrance, &QVariantAnimation::valueChanged, this, [this] { layoutRows(); });
    connect(&m_entrance, &QVariantAnimation::finished, this, [this] {
        m_entranceOn = false;
        layoutRows();
    });
}

void RecyclingList::setRows(Factory factory, Binder binder, KindOf kindOf)
{
    m_factory = std::move(factory);
    m_binder = std::move(binder);
    m_kindOf = std::move(kindOf);
    layoutRows(true);
}

void RecyclingList::setRowHeight(int height)
{
    // The height is at least 1, because layoutRows and slotAt divide by it.
    m_rowHeight = std::max(1, height);
    updateRange();
    layoutRows(true);
}

void RecyclingList::setHeader(QWidget* header)
{
    if (m_header == header)
        return;
    // The list deletes the header it replaces. The new one is filtered so its layout changes can
    // update the scroll range.
    delete m_header;
    m_header = header;
    if (header) {
        header->setParent(viewport());
        header->installEventFilter(this);
        header->show();
    }
    updateRange();
    layoutRows();
}

void RecyclingList::setCount(int count)
{
    m_count = std::max(0, count);
    // The fade runs only on the first setCount after playEntrance, then disarms itself.
    if (m_entranceArmed) {
        m_entranceArmed = false;
        m_entranceOn = true;
        m_entrance.stop();
        m_entrance.start();
        Motion::track(&m_entrance);
    }
    updateRange();
    layoutRows(true);
}

void RecyclingList::rebind()
{
    layoutRows(true);
}

void RecyclingList::playEntrance()
{
    m_entranceArmed = true;
}

QWidget* RecyclingList::rowAt(int index) const
{
    return m_bound.value(index, nullptr);
}

QList<int> RecyclingList::boundIndexes() const
{
    QList<int> out = m_bound.keys();
    std::sort(out.begin(), out.end());
    return out;
}

int RecyclingList::rowWidgetCount() const
{
    int n = int(m_bound.size());
    for (const auto& pool : m_pool)
        n += int(pool.size());
    return n;
}

void RecyclingList::scrollToIndex(int index)
{
    // Scrolls by the least amount needed. With a 50 px row, no header, index 10, a 300 px viewport
    // and scroll 100, the row spans 500 to 550, past the bottom at 400, so the scroll becomes 250.
    // A row already visible leaves the scroll alone.
    const int top = headerHeight() + index * m_rowHeight;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + m_rowHeight > bar->value() + viewport()->height())
        bar->setValue(top + m_rowHeight - viewport()->height());
}

void RecyclingList::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

int RecyclingList::headerHeight() const
{
    if (!m_header)
        return 0;
    const int width = viewport()->width();
    return m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
}

void RecyclingList::updateRange()
{
    const int content = headerHeight() + m_count * m_rowHeight;
    QScrollBar* bar = verticalScrollBar();
    // The range is the content height minus the viewport height. It is 0 when everything fits.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_rowHeight / 2);
}

QWidget* RecyclingList::take(int kind)
{
    // A pooled row of this kind is reused as it is. A new one is wired up once here. Handles are
    // found only now, so markDragHandle must be called in the factory, before take.
    QList<QWidget*>& pool = m_pool[kind];
    if (!pool.isEmpty())
        return pool.takeLast();
    QWidget* row = m_factory(kind);
    row->setParent(viewport());
    row->setProperty(kindProperty, kind);
    row->installEventFilter(this);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (child->property(handleProperty).toBool())
            child->installEventFilter(this);
    }
    if (auto* song = qobject_cast<SongRow*>(row)) {
        // The row's index is looked up when held fires, because a reused row moves between
        // indexes.
        connect(song, &SongRow::held, this, [this, row] {
            if (m_onMove)
                beginDrag(indexOfRow(row));
        });
    }
    return row;
}

void RecyclingList::markDragHandle(QWidget* handle)
{
    handle->setProperty(handleProperty, true);
}

int RecyclingList::indexOfRow(const QWidget* row) const
{
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        if (it.value() == row)
            return it.key();
    }
    return -1;
}

void RecyclingList::entranceOf(int index, double* opacity, int* offset) const
{
    *opacity = 1;
    *offset = 0;
    if (!m_entranceOn)
        return;
    const double elapsed = m_entrance.currentValue().toDouble();
    // Each row's progress is the elapsed time over its own duration, eased with OutCubic. The row
    // rises from rowRisePx below its slot to 0 while it becomes opaque.
    const double t = std::clamp(elapsed / entranceMs(index), 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    *opacity = eased;
    *offset = int(LibraryStyle::rowRisePx * (1 - eased));
}

void RecyclingList::layoutRows(bool rebindAll)
{
    if (!m_factory || !m_binder)
        return;
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int head = headerHeight();
    if (m_header)
        m_header->setGeometry(0, -scroll, width, head);

    int first = 0;
    int last = -1;
    if (m_count > 0) {
        // The visible range comes from the scroll offset past the header. Header 100, rows 50,
        // scroll 120 and viewport 300 give rows 0 to 6. If the viewport ends inside the header,
        // `last` becomes `first - 1` and no row is placed.
        first = std::clamp((scroll - head) / m_rowHeight, 0, m_count - 1);
        last = std::clamp((scroll - head + viewport()->height()) / m_rowHeight, 0, m_count - 1);
        if (scroll + viewport()->height() <= head)
            last = first - 1;
    }

    // Give back the rows that left the view or changed kind.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        const int index = it.key();
        QWidget* row = it.value();
        const int kind = m_kindOf && index < m_count ? m_kindOf(index) : 0;
        // Rows that are out of range, or whose index now wants another kind, are hidden and
        // returned to the pool of the kind they were made for.
        if (index < first || index > last || row->property(kindProperty).toInt() != kind) {
            row->hide();
            m_pool[row->property(kindProperty).toInt()].append(row);
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        QWidget* row = m_bound.value(index, nullptr);
        const bool fresh = !row;
        if (fresh) {
            row = take(m_kindOf ? m_kindOf(index) : 0);
            m_bound.insert(index, row);
        }
        double opacity = 1;
        int offset = 0;
        entranceOf(index, &opacity, &offset);
        // The dragged row keeps the position dragTo gave it.
        if (index != m_dragFrom)
            row->setGeometry(0, head + index * m_rowHeight - scroll + offset, width, m_rowHeight);
        // The binder runs only for rows newly bound here, or for all rows on rebindAll. Rows that
        // stay in view are only moved.
        if (fresh || rebindAll)
            m_binder(row, index);
        // An opacity effect exists only while the row is fading, and is removed once the row is
        // fully opaque.
        if (opacity < 1) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(row);
                row->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        } else if (row->graphicsEffect()) {
            row->setGraphicsEffect(nullptr);
        }
        if (index == m_dragFrom)
            row->raise();
        row->show();
    }
}

void RecyclingList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutRows();
}

// No pixels are scrolled. Rows are placed again from the scroll bar value.
void RecyclingList::scrollContentsBy(int, int)
{
    layoutRows();
}

int RecyclingList::slotAt(int viewportY) const
{
    const int y = viewportY + verticalScrollBar()->value() - headerHeight();
    // Returns the nearest gap between rows, from 0 up to the count (after the last row). With 50
    // px rows, y 70 rounds to slot 1, between rows 0 and 1.
    return std::clamp((y + m_rowHeight / 2) / m_rowHeight, 0, m_count);
}

void RecyclingList::beginDrag(int index)
{
    if (!m_onMove || index < 0 || index >= m_count)
        return;
    m_dragFrom = index;
    m_dragSlot = index;
    if (!m_dropLine) {
        m_dropLine = new QWidget(viewport());
        m_dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_dropLine->setStyleSheet(QStringLiteral("background: %1;").arg(Kit::accent(this).name()));
    // The grab sends moves and the release to the viewport even when the pointer leaves it.
    // viewportEvent handles them.
    viewport()->grabMouse();
    // The drag starts at the row's own centre, which lands on slot index or index+1. endDrag
    // treats both as no move.
    dragTo(headerHeight() + index * m_rowHeight - verticalScrollBar()->value() + m_rowHeight / 2);
}

void RecyclingList::dragTo(int viewportY)
{
    if (!dragging())
        return;
    m_dragSlot = slotAt(viewportY);
    const int lineY = headerHeight() + m_dragSlot * m_rowHeight - verticalScrollBar()->value();
    m_dropLine->setGeometry(
        LibraryStyle::rowPaddingH, lineY - 1, viewport()->width() - 2 * LibraryStyle::rowPaddingH, 2);
    m_dropLine->show();
    m_dropLine->raise();
    if (QWidget* row = rowAt(m_dragFrom)) {
        // The dragged row is centred on the pointer. It may stick out by at most half a row at the
        // top or bottom.
        row->move(0, std::clamp(viewportY - m_rowHeight / 2, -m_rowHeight / 2, viewport()->height() - m_rowHeight / 2));
        row->raise();
    }
}

void RecyclingList::endDrag()
{
    if (!dragging())
        return;
    const int from = m_dragFrom;
    const int slot = m_dragSlot;
    m_dragFrom = -1;
    m_dragSlot = -1;
    viewport()->releaseMouse();
    if (m_dropLine)
        m_dropLine->hide();
    layoutRows();
    // Slots `from` and `from + 1` leave the row where it was. Otherwise the slot is counted before
    // removal: moving row 2 to the top gives (2, 0), and moving it to just after row 5 gives (2,
    // 6).
    if (slot != from && slot != from + 1 && m_onMove)
        m_onMove(from, slot);
}

bool RecyclingList::viewportEvent(QEvent* event)
{
    if (dragging()) {
        if (event->type() == QEvent::MouseMove) {
            // While dragging, moves and the release are consumed and not passed on.
            dragTo(int(static_cast<QMouseEvent*>(event)->position().y()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            endDrag();
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The press on a handle starts the drag; the moves and the release follow the mouse grab, or
// come to the handle itself when it keeps the press.
bool RecyclingList::handleEvent(QWidget* handle, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress: {
        if (mouse->button() != Qt::LeftButton || !m_onMove || dragging())
            return false;
        // Walks up to the viewport's direct child, which is the row widget that holds the handle.
        QWidget* row = handle;
        while (row && row->parentWidget() != viewport())
            row = row->parentWidget();
        const int index = indexOfRow(row);
        if (index < 0)
            return false;
        beginDrag(index);
        // The press is consumed only if a drag really started.
        return dragging();
    }
    case QEvent::MouseMove:
        if (!dragging())
            return false;
        dragTo(int(handle->mapTo(viewport(), mouse->position()).y()));
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragging() || mouse->button() != Qt::LeftButton)
            return false;
        endDrag();
        return true;
    default: return false;
    }
}

bool RecyclingList::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->property(handleProperty).toBool()) {
        if (handleEvent(widget, event))
            return true;
    }
    if (watched == m_header && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        // A layout request may change the header's height, so the range and the rows are computed
        // again.
        if (event->type() == QEvent::LayoutRequest) {
            updateRange();
            layoutRows();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
