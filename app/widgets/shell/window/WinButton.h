/*
 * A fixed-size caption button that paints its icon centred, fills itself with the hover colour
 * while the pointer is over it, and calls its tap callback when a left press is released inside
 * it.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

// One caption button of the title bar: an icon, a hover background, a tap action.
class WinButton : public QWidget {
    Q_OBJECT
public:
    WinButton(const QString& icon, std::function<void()> onTap, QColor hoverColor, double iconSize,
        QWidget* parent = nullptr);

    void setIcon(const QString& icon, double iconSize);
    void setHoverColor(QColor color);
    QString icon() const { return m_icon; }
    // True only while the enter flag is set, the button is visible and the pointer really lies
    // inside it.
    bool hovered() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_icon;
    // May be empty; a tap then does nothing.
    std::function<void()> m_onTap;
    QColor m_hoverColor;
    double m_iconSize;
    bool m_hovered = false;
    bool m_pressed = false;
};
