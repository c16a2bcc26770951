#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>

#include "catalog/ScreenCatalog.h"

// Draws one catalogue entry as the window would show it: the backdrop, the page over it and
// any overlays the factory opened, once loads and the kit's animations have settled.
class ScreenWindow {
public:
    static constexpr int settleMinMs = 300;
    static constexpr int settleMaxMs = 15000; // a loaded machine can take seconds to load a page

    // Throws std::runtime_error when the factory gives nothing to draw.
    static QImage draw(const ScreenCatalog::Entry& entry, QSize size, const QList<QObject*>& services);
    static bool isOneColour(const QImage& image);
};
