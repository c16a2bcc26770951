#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class ThemeController;
class WinButton;
class WindowChannel;

// The frameless window's title bar: the product name on the left, minimise, maximise or
// restore and close on the right, and a drag surface behind them that moves the window and
// maximises it on a double click. It talks to the host over the window channel directly.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleBar(WindowChannel& channel, QWidget* parent = nullptr);
    ~WindowTitleBar() override;

    bool maximized() const { return m_maximized; }
    QColor background() const { return m_background; }
    // The bar's colour for the theme's background style.
    static QColor backgroundFor(const ThemeController* theme);

    WinButton* minimizeButton() const { return m_minimize; }
    WinButton* maximizeButton() const { return m_maximizeButton; }
    WinButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> refreshState();
    void minimize();
    void maximize();
    void close();
    QCoro::Task<> startDrag();
    void followTheme();
    void applyBackground(bool animate);
    void setMaximized(bool maximized);

    WindowChannel& m_channel;
    bool m_maximized = false;
    bool m_shownOnce = false;
    bool m_dragArmed = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    QColor m_background;
    QPointer<ThemeController> m_theme;
    QVariantAnimation* m_colour;
    WinButton* m_minimize;
    WinButton* m_maximizeButton;
    WinButton* m_close;
};
