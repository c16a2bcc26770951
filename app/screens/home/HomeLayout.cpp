/*
 * Keeps the Home sections' order and hidden set, loading them from preferences and saving them
 * back. Unknown and repeated ids are dropped on load, and sections missing from the stored order
 * are added in the default order, so the order always lists each default section once.
 */
#include "screens/home/HomeLayout.h"

#include <exception>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

namespace {

// Keeps only the default section ids, each at its first occurrence.
QStringList known(const QStringList& ids)
{
    QStringList out;
    for (const QString& id : ids) {
        if (HomeLayout::defaultOrder().contains(id) && !out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace

const QStringList& HomeLayout::defaultOrder()
{
    static const QStringList order{playlists, mixes, played, most, added};
    return order;
}

QString HomeLayout::titleKey(const QString& id)
{
    if (id == mixes)
        return QStringLiteral("daily_mixes");
    if (id == played)
        return QStringLiteral("recently_played");
    if (id == most)
        return QStringLiteral("most_played");
    if (id == added)
        return QStringLiteral("recently_added");
    return QStringLiteral("playlists");
}

HomeLayout HomeLayout::load(const PreferencesStore& store)
{
    HomeLayout layout;
    try {
        // For example, a stored [most, x, most] becomes [most], then [most, playlists, mixes,
        // played, added].
        QStringList order = known(store.get(PrefKeys::homeLayoutOrder));
        for (const QString& id : defaultOrder()) {
            if (!order.contains(id))
                order.append(id);
        }
        layout.order = order;
        layout.hidden = known(store.get(PrefKeys::homeLayoutHidden));
    } catch (const std::exception&) {
        // A failed read falls back to a fresh default layout.
        return HomeLayout();
    }
    return layout;
}

void HomeLayout::save(PreferencesStore& store) const
{
    try {
        store.set(PrefKeys::homeLayoutOrder, order);
        store.set(PrefKeys::homeLayoutHidden, hidden);
    } catch (const std::exception&) {
        // The layout stays as shown; the next change tries again.
    }
}

void HomeLayout::toggleHidden(const QString& id)
{
    if (hidden.contains(id))
        hidden.removeAll(id);
    else
        hidden.append(id);
}

void HomeLayout::move(int from, int slot)
{
    if (from < 0 || from >= order.size())
        return;
    // Slots outside 0..size are clamped to the nearest end.
    slot = std::clamp(slot, 0, int(order.size()));
    const QString id = order.takeAt(from);
    // The slot was counted with the row still in place.
    const int to = slot > from ? slot - 1 : slot;
    order.insert(to, id);
}
