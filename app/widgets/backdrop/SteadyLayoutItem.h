#pragma once

#include <QLayoutItem>
#include <QRect>
#include <QSize>

// A layout item that leaves its widget alone when a layout pass would give it the geometry it
// already has. Qt's QWidget::setGeometry drops the widget's graphics-effect caches even when
// nothing moves, and a label that changes its text re-runs every layout above it: without this,
// one ticking label re-renders every cached row of its column.
class SteadyLayoutItem : public QWidgetItem {
public:
    explicit SteadyLayoutItem(QWidget* widget) : QWidgetItem(widget) {}

    void setGeometry(const QRect& rect) override;

    // Puts a steady item in place of `widget`'s item in its parent's box layout (nested box
    // layouts too), keeping its stretch and alignment. False when the widget is in no box layout.
    static bool replaceItemOf(QWidget* widget);

private:
    struct Inputs {
        QRect rect;
        QRect geometry;
        QSize hint;
        QSize minimum;
        QSize maximum;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Inputs&) const = default;
    };
    Inputs inputsFor(const QRect& rect) const;

    Inputs m_last;
    bool m_placed = false;
};
