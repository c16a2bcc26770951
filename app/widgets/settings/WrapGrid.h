#pragma once

#include <QList>
#include <QWidget>
#include <functional>

// Lays its items out in rows by its own width: `columnsFor(width)` items a row, `gap` between
// them. Stretched items share the row's width; fixed ones keep their own size.
class WrapGrid : public QWidget {
    Q_OBJECT
public:
    using ColumnsRule = std::function<int(int width)>;

    WrapGrid(ColumnsRule columnsFor, int itemHeight, int gap, bool stretch, QWidget* parent = nullptr);

    void addItem(QWidget* item);
    const QList<QWidget*>& items() const { return m_items; }
    int columns() const;
    // The width of one stretched item at the current width.
    int itemWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsAt(int width) const;
    void place();

    ColumnsRule m_columnsFor;
    int m_itemHeight;
    int m_gap;
    bool m_stretch;
    QList<QWidget*> m_items;
};
