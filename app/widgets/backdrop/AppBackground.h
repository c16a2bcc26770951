#pragma once

#include <QWidget>

// Marks a page body: shows its child unchanged and draws nothing, so the window backdrop
// shows through the transparent page.
class AppBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppBackground(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};
