#pragma once

#include <QPointer>
#include <QWidget>

// The entrance of a tab page that becomes current: it fades in and rises from 2 % of its
// height below over 260 ms. The page itself is shown when the entrance ends; a new entrance,
// or the page going, ends the running one at once.
class TabEntrance : public QWidget {
    Q_OBJECT
public:
    // Plays over `page` inside its parent; shows the page at once when animations are off.
    static void play(QWidget* page);
    static void finishAll(QWidget* host);

private:
    TabEntrance(QWidget* page, QPixmap snapshot);
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_page;
    QPixmap m_snapshot;
    double m_t = 0;
};
