#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>

// A thin line with rounded ends showing how far a song has played; not a control.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(QColor track, QWidget* parent = nullptr);

    // position ÷ duration in whole milliseconds, clamped to 0..1; 0 below 1 ms of duration.
    static double fraction(std::chrono::microseconds position, std::chrono::microseconds duration);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_track;
    double m_fraction = 0;
};
