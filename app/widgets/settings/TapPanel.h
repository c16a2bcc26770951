#pragma once

#include <QColor>
#include <optional>

#include "widgets/kit/controls/CardPanel.h"

// A rounded panel that can be tapped: the settings card look by default, or a fill and border
// of its own (rows inside cards), with an optional tint laid over it (the selected entry).
// Put a layout on it. `tapped` follows a click of the left button released inside.
class TapPanel : public CardPanel {
    Q_OBJECT
public:
    explicit TapPanel(QWidget* parent = nullptr);

    // A fill of its own instead of the card fill; none gives the card look back.
    void setFill(std::optional<QColor> fill, std::optional<QColor> border = std::nullopt);
    void setTint(std::optional<QColor> tint);
    void setTappable(bool tappable);
    bool tappable() const { return m_tappable; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QColor> m_fill;
    std::optional<QColor> m_border;
    std::optional<QColor> m_tint;
    bool m_tappable = true;
    bool m_pressed = false;
    bool m_hover = false;
};
