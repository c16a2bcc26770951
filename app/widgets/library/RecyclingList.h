#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

// A vertical list of fixed-height rows that makes widgets only for the rows in view and reuses
// them while scrolling, so a list of 10,000 songs costs as much as one screenful. An optional
// header scrolls with the rows. Rows of different kinds (e.g. local and streamed songs) keep
// separate pools. With a move handler, a row pressed and held can be dragged to a new place,
// and a press on a row's drag handle starts the drag at once.
class RecyclingList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes an empty row of `kind` (the list parents it).
    using Factory = std::function<QWidget*(int kind)>;
    // Shows item `index` in `row`.
    using Binder = std::function<void(QWidget* row, int index)>;
    using KindOf = std::function<int(int index)>;
    // A drag ended: the item at `from` goes to `slot`, a place 0..count in the list before the move.
    using MoveHandler = std::function<void(int from, int slot)>;

    explicit RecyclingList(QWidget* parent = nullptr);

    void setRows(Factory factory, Binder binder, KindOf kindOf = {});
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // The widget above the rows (the list takes it); null for none.
    void setHeader(QWidget* header);
    QWidget* header() const { return m_header; }

    // A new number of items: every row in view is bound again.
    void setCount(int count);
    int count() const { return m_count; }
    // Binds every row in view again (data changed in place, e.g. the playing mark).
    void rebind();
    // The widget showing item `index`, or null when it is not in view.
    QWidget* rowAt(int index) const;
    // The items that have a widget now.
    QList<int> boundIndexes() const;
    // How many row widgets exist (in view and pooled).
    int rowWidgetCount() const;
    void scrollToIndex(int index);
    void scrollToTop();

    void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
    // Marks a child of a row (made by the factory) as its drag handle.
    static void markDragHandle(QWidget* handle);
    // Rows fade in and rise as they are first shown after the next setCount (once).
    void playEntrance();

    // Drag steps as the mouse makes them (tests drive them directly).
    void beginDrag(int index);
    void dragTo(int viewportY);
    void endDrag();
    bool dragging() const { return m_dragFrom >= 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int headerHeight() const;
    int indexOfRow(const QWidget* row) const;
    bool handleEvent(QWidget* handle, QEvent* event);
    int slotAt(int viewportY) const;
    void updateRange();
    void layoutRows(bool rebindAll = false);
    QWidget* take(int kind);
    void entranceOf(int index, double* opacity, int* offset) const;

    Factory m_factory;
    Binder m_binder;
    KindOf m_kindOf;
    MoveHandler m_onMove;
    QPointer<QWidget> m_header;
    int m_rowHeight = 64;
    int m_count = 0;
    QHash<int, QWidget*> m_bound;
    QHash<int, QList<QWidget*>> m_pool;
    int m_dragFrom = -1;
    int m_dragSlot = -1;
    QWidget* m_dropLine = nullptr;
    bool m_entranceArmed = false;
    bool m_entranceOn = false;
    QVariantAnimation m_entrance;
};
