#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QString>

#include "models/settings/PlayRepeat.h"

class IconButton;
class PlayerService;
class QHBoxLayout;
class QWidget;

// What a transport button asks of the player.
enum class TransportAction { shuffle, previous, togglePlay, next, repeat };

// What every transport row shares (the player screen and bar, the now-playing bar, the mini
// player, the queue panel's mode buttons); each row keeps its own sizes and colours.
namespace TransportButtons {

// A glyph button of `glyph` pixels in a fixed `box` square.
IconButton* make(const QString& icon, int glyph, int box, QWidget* parent);
// The row's layout on `host`, no margins or spacing. Media controls keep their order in
// right-to-left languages, so `host` is laid out left to right.
QHBoxLayout* row(QWidget* host);
// Every click asks `player` for `action`; once the player is gone a click does nothing.
void bind(IconButton* button, PlayerService* player, TransportAction action);
// The mode buttons: the accent while on, `off` otherwise, with the matching icon and tooltip.
void showShuffle(IconButton* button, bool on, const QColor& accent, const QColor& off);
void showRepeat(IconButton* button, PlayRepeat mode, const QColor& accent, const QColor& off);
// Shows the play/pause glyph `icon`: a new one scales in over 180 ms as the old one shrinks
// away, unless animations are off.
void growIn(IconButton* button, const QString& icon, QEasingCurve::Type curve);

} // namespace TransportButtons
