#pragma once

#include <QWidget>
#include <functional>

#include "screens/home/HomeLayout.h"

class QVBoxLayout;
class RecyclingList;

// The sheet that orders and hides the Home sections. Every change is handed to the page at
// once, which redraws and stores it.
class HomeCustomizeSheet : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const HomeLayout& layout)>;
    static constexpr int rowHeight = 56;

    HomeCustomizeSheet(HomeLayout layout, Changed changed, QWidget* parent = nullptr);

    const HomeLayout& layout() const { return m_layout; }
    // A drag ended: the row at `from` dropped at `slot` (0..5, counted before it is taken out).
    void moveRow(int from, int slot);
    void toggle(const QString& id);
    void reset();
    RecyclingList* list() const { return m_list; }

private:
    void changed();
    void bindRow(QWidget* row, int index);

    HomeLayout m_layout;
    Changed m_changed;
    RecyclingList* m_list;
};
