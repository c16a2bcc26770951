#pragma once

#include <QScrollArea>

// A list that reloads when pulled past its top: a mouse drag downwards or the wheel turned
// upwards while it already shows its start.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PullRefreshArea(QWidget* parent = nullptr);

    // Whether pulling reloads (off while an error shows).
    void setPullEnabled(bool on) { m_enabled = on; }

    static constexpr int pullPx = 80;
    static constexpr int wheelSteps = 240; // two notches

Q_SIGNALS:
    void pulled();

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool atTop() const;

    bool m_enabled = true;
    bool m_dragging = false;
    int m_pressY = 0;
    int m_wheel = 0;
};
