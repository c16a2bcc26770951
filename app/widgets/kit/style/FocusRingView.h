#pragma once

#include <QWidget>

class QPainter;

// The ring itself: a child laid over the whole focused control, above its children, that
// takes no input and draws only while the control shows its focus.
class FocusRingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double lineWidth = 2.0;
    static constexpr double defaultRadius = 12.0;

    explicit FocusRingView(QWidget* target);

    // The ring drawn inside `box`; for controls that draw their own parts (the navigation's
    // items).
    static void paint(QPainter& painter, const QRectF& box, const QColor& color, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;
};
