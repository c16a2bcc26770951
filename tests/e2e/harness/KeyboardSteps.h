#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace tavix::test {

class AppWindow;

// What a user without a mouse does in the program's window.
namespace steps {

// Where the kit's focus ring newly shows on `after` against `before`: the box of the pixels
// that turned the accent colour; empty when none did.
QRect newFocusRing(const QImage& before, const QImage& after);
// Home through the palette, Tab until the focus ring stands around a Home card, Enter (`key`,
// "Return" or "KP_Enter") opens it, Escape brings Home back as it was; `log` says which part
// did not come about.
bool openHomeCardByKeyboard(AppWindow& window, const QString& key, QString& log);

} // namespace steps
} // namespace tavix::test
