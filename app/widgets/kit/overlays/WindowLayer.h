#pragma once

#include <QWidget>

// A layer over the whole window that takes the input while it is up: a sheet or dialog
// (OverlayLayer) or the command palette. Layers stack as they were raised, the newest on top;
// only the top one keeps the focus inside itself, and one that is closing (fading out) no
// longer counts.
class WindowLayer : public QWidget {
    Q_OBJECT
public:
    explicit WindowLayer(QWidget* window);

    bool closing() const { return m_closing; }
    // The top layer over `window` that is not closing, or null.
    static WindowLayer* topOf(const QWidget* window);
    bool isTopLayer() const { return topOf(parentWidget()) == this; }

protected:
    // A closing layer may still be fading out over the window: clicks go through it.
    void setClosing()
    {
        m_closing = true;
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

private:
    bool m_closing = false;
};
