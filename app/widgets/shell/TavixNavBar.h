#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/shell/TavixNavItem.h"

class QVariantAnimation;
class TextController;

// The bottom bar of narrow windows: equal items in the fixed tab order. Tapping Search again
// selects the whole search text.
class TavixNavBar : public QWidget {
    Q_OBJECT
public:
    TavixNavBar(TextController* search, QWidget* parent = nullptr);

    void setItems(const QList<TavixNavItem>& items);
    // The search item's index.
    void setSearchIndex(int index) { m_searchIndex = index; }
    void setTheme(const TavixNavTheme& theme);
    void setSelected(int index);
    int selected() const { return m_selected; }
    std::function<void(int index)> onTap;

    QRect itemRect(int index) const;
    // What a tap on `index` does.
    void tap(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The keyboard walks the items with the arrows and opens one with Enter.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<TavixNavItem> m_items;
    TavixNavTheme m_theme;
    QPointer<TextController> m_search;
    int m_searchIndex = -1;
    int m_selected = 0;
    QList<double> m_level;
    QList<double> m_levelFrom;
    QVariantAnimation* m_animation;
    // The item the keyboard is on.
    int m_keyItem = -1;
};
