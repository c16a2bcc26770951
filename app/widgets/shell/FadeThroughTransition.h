#pragma once

#include "widgets/kit/pages/PageTransition.h"

// Pushed pages fade through: the new page fades in while it rises from 4 % of its height
// below and grows from 98.5 % to full size; the page it covers fades out. Going back reverses
// it. Works on snapshots only.
class FadeThroughTransition : public PageTransition {
public:
    void run(QWidget* stack, const QPixmap& from, const QPixmap& to, Direction direction,
        std::function<void()> done) override;

    // How the two pages are drawn at progress t (0..1) of a forward push.
    struct Frame {
        double coveredOpacity;
        double enteringOpacity;
        double enteringOffset; // share of the height
        double enteringScale;
    };
    static Frame frameAt(double t);
};
