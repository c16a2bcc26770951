/*
 * Applies the labels a "setCloseToTray" call carries and converts each present one to UTF-16. It
 * also builds the tray and thumbnail tooltip texts, cut at character boundaries.
 */
#include "host/core/TrayLabels.h"

#include "host/core/TextConversion.h"

namespace tavix::host {

namespace {

void replace(std::u16string& label, const std::optional<std::string>& text)
{
    if (text)
        label = utf8ToWide(*text);
}

} // namespace

void TrayLabels::apply(const window::SetCloseToTray& labels)
{
    replace(show, labels.show);
    replace(prev, labels.prev);
    replace(play, labels.play);
    replace(pause, labels.pause);
    replace(next, labels.next);
    replace(quit, labels.quit);
}

std::u16string trayTipText(bool hasTrack, const std::u16string& title)
{
    std::u16string tip = u"Tavix Music";
    // An empty title leaves only the name.
    if (hasTrack && !title.empty())
        tip += u"\n" + title;
    // The cut comes after appending, so a long title is shortened first. The name and line break
    // take 12 units, leaving 115 for the title.
    return cutUtf16(tip, kTrayTipMaxUnits);
}

std::u16string thumbTooltipText(const std::u16string& label)
{
    return cutUtf16(label, kThumbTooltipMaxUnits);
}

} // namespace tavix::host
