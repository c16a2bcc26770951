#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "services/common/Completion.h"
#include "widgets/kit/overlays/WindowLayer.h"

class QVariantAnimation;

// One open sheet or dialog: a child of the window that covers it, paints the barrier, holds
// the panel with the content, and resolves its completion once. Used through Overlays.
class OverlayLayer : public WindowLayer {
    Q_OBJECT
public:
    enum class Kind { sheet, dialog };

    OverlayLayer(QWidget* window, QWidget* opener, QWidget* content, Kind kind, bool dismissible);
    ~OverlayLayer() override;

    Completion result() const { return m_result; }
    QWidget* content() const { return m_content; }
    bool dismissible() const { return m_dismissible; }

    // Ends the overlay with `value` (invalid: dismissed), gives focus back and goes away.
    void finish(const QVariant& value);
    // Dismissed, if the overlay may be dismissed.
    void tryDismiss();

    // The overlays over `window`, bottom first.
    static QList<OverlayLayer*> layersOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void place();
    void focusContent();
    void keepFocusInside(QWidget* now);
    QRect panelRect() const;

    Kind m_kind;
    bool m_dismissible;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_focusBefore;
    QWidget* m_panel = nullptr;
    Completion m_result;
    double m_appear = 1;
    int m_dragStartY = -1;
    int m_dragOffset = 0;
};
