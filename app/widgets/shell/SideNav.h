#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "services/downloads/DownloaderProgress.h"
#include "widgets/shell/TavixNavItem.h"

class QVariantAnimation;

// The side navigation of wide windows: the product badge, then the items in the user's order,
// each draggable to another place; a download's progress shows under the Downloader item.
class SideNav : public QWidget {
    Q_OBJECT
public:
    // Shows the progress of `progress` under the downloader's item; none shows none.
    explicit SideNav(DownloaderProgress* progress, QWidget* parent = nullptr);

    void setItems(const QList<TavixNavItem>& items);
    void setSelected(std::optional<int> position);
    void setDownloaderPosition(int position);
    void setAccent(const QColor& accent);

    std::function<void(int position)> onSelect;
    std::function<void(int from, int to)> onReorder;

    QList<TavixNavItem> items() const { return m_items; }
    std::optional<int> selected() const { return m_selected; }
    int downloaderPosition() const { return m_downloader; }
    QRect itemRect(int position) const;
    // The slot a drop at `y` lands in, counted while the dragged item is still in the list.
    int dropSlot(int y) const;
    // The move a finished drag makes: the slot is lowered by one when it lies after the
    // dragged item; none when the item stays where it is.
    static std::optional<std::pair<int, int>> dropMove(int from, int slot);
    // "%42" for 0.427: the whole percent rounded down.
    static QString percentText(double fraction);
    bool progressShown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The keyboard walks the items with the arrows and opens one with Enter.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int itemAt(QPoint point) const;
    void paintHeader(QPainter& painter);
    void paintItem(QPainter& painter, int position, QRectF rect, double level);
    void paintProgress(QPainter& painter, QRectF row);
    void animateSelection();
    void followProgress();
    DownloaderStatus progress() const;

    QPointer<DownloaderProgress> m_progress;
    QList<TavixNavItem> m_items;
    std::optional<int> m_selected;
    int m_downloader = -1;
    QColor m_accent = Qt::white;
    QList<double> m_level;
    QList<double> m_levelFrom;
    QVariantAnimation* m_selection;
    QVariantAnimation* m_sweep;
    int m_pressed = -1;
    QPoint m_pressAt;
    int m_dragging = -1;
    int m_dragY = 0;
    int m_dragGrab = 0;
    // The item the keyboard is on.
    int m_keyItem = -1;
};
