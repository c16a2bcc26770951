#include "KeyboardSteps.h"

#include <algorithm>

#include "AppWindow.h"
#include "WindowSteps.h"
#include "screens/home/HomeCards.h"
#include "support/ImageDifference.h"

namespace tavix::test::steps {

namespace {

// The default accent is a green: a pixel whose green stands well above its red and blue.
bool accentLike(QRgb p)
{
    return qGreen(p) - std::max(qRed(p), qBlue(p)) > 60;
}

// A ring around a card of Home (a playlist or mix card, or a carousel's song): about the card's
// width and the height of its picture and two lines of text.
bool ringsACard(const QRect& ring)
{
    const int w = ring.width();
    const int h = ring.height();
    return w >= HomeStyle::carouselCard && w <= HomeStyle::cardWidth + 24 && h >= HomeStyle::carouselCard + 20
        && h <= HomeStyle::cardHeight + 24;
}

} // namespace

QRect newFocusRing(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return {};
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < b.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (accentLike(now[x]) && !accentLike(was[x]))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

bool openHomeCardByKeyboard(AppWindow& window, const QString& key, QString& log)
{
    if (!openTab(window, QStringLiteral("home"))) {
        log += QStringLiteral("Home did not open; ");
        return false;
    }
    window.parkPointer();
    QImage before = window.settled();
    bool onCard = false;
    // Round the whole chain if need be: Home with every row, the player bar and the navigation.
    for (int presses = 0; presses < 100 && !onCard; ++presses) {
        window.key(QStringLiteral("Tab"));
        const QImage after = window.settled();
        onCard = ringsACard(newFocusRing(before, after));
        before = after;
    }
    if (!onCard) {
        log += QStringLiteral("Tab reached no Home card; ");
        return false;
    }
    const QImage home = before;
    window.key(key);
    if (!waitUntil([&] { return ImageDifference::between(home, window.settled(), 4).share > 0.2; }, 10000)) {
        log += key + QStringLiteral(" opened nothing; ");
        return false;
    }
    const QImage opened = window.settled();
    const double away = ImageDifference::between(home, opened, 4).share;
    window.key(QStringLiteral("Escape"));
    // Home reloads when the page closes (its rows may move), so it need only look far more like
    // Home than like the page.
    if (!waitUntil([&] { return ImageDifference::between(home, window.settled(), 4).share < away / 4; }, 10000)) {
        log += QStringLiteral("Escape did not bring Home back; ");
        return false;
    }
    return true;
}

} // namespace tavix::test::steps
