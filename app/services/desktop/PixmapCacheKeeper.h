#pragma once

#include <QObject>

// Keeps Qt's pixmap cache from trimming itself on its idle timer (a quarter of it every ten
// seconds while nothing new comes in). The cache holds the pictures the parts over a moving
// backdrop are drawn from, and a part whose picture the cache let go of is drawn again, as Qt
// lets go of it the same way when the part changes: an idle trim would redraw parts that did
// not change. The byte limit still bounds the cache, and clearing it still empties it.
class PixmapCacheKeeper : public QObject {
public:
    explicit PixmapCacheKeeper(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_found = false;
};
