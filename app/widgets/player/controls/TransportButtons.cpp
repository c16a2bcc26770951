/*
 * Holds helpers shared by transport rows. make builds fixed-size glyph buttons, and row gives them
 * a zero-margin, left-to-right layout. bind routes each click to a player call through ask.
 * showShuffle, showRepeat and growIn restyle the buttons as the player's state changes. Callers
 * build, bind and restyle the buttons themselves; the helpers keep no state.
 */
#include "widgets/player/controls/TransportButtons.h"

#include <QHBoxLayout>
#include <QPointer>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"

namespace {

constexpr int switchMs = 180;

// Maps the mode to a runtime locale key; any mode other than all or one gets the off text.
QString repeatKey(PlayRepeat mode)
{
    switch (mode) {
    case PlayRepeat::all: return QStringLiteral("repeat_all");
    case PlayRepeat::one: return QStringLiteral("repeat_one");
    default: return QStringLiteral("repeat_off");
    }
}

// Starts the player call for one action. Shuffle flips the current setting, and repeat falls out
// of the switch to cycle the repeat mode.
QCoro::Task<> ask(PlayerService* player, TransportAction action)
{
    switch (action) {
    case TransportAction::shuffle: return player->setShuffle(!player->shuffle());
    case TransportAction::previous: return player->previous();
    case TransportAction::togglePlay: return player->togglePlay();
    case TransportAction::next: return player->next();
    case TransportAction::repeat: break;
    }
    return player->cycleRepeat();
}

} // namespace

namespace TransportButtons {

IconButton* make(const QString& icon, int glyph, int box, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setGlyphSize(glyph);
    button->setFixedSize(box, box);
    return button;
}

QHBoxLayout* row(QWidget* host)
{
    host->setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void bind(IconButton* button, PlayerService* player, TransportAction action)
{
    // The player is held weakly, so a click after it is destroyed is dropped instead of calling
    // into a deleted object.
    QObject::connect(button, &QAbstractButton::clicked, button, [player = QPointer<PlayerService>(player), action] {
        if (player)
            Guard::start(ask(player, action));
    });
}

void showShuffle(IconButton* button, bool on, const QColor& accent, const QColor& off)
{
    button->setIconColor(on ? accent : off);
    PlainText::setToolTip(button, L::of(button, on ? Texts::shuffle_on : Texts::shuffle_off));
}

void showRepeat(IconButton* button, PlayRepeat mode, const QColor& accent, const QColor& off)
{
    // Only repeat-one has its own glyph; off and all share the repeat glyph and differ only by
    // colour.
    button->setIconName(mode == PlayRepeat::one ? Icons::repeatOne : Icons::repeat);
    button->setIconColor(mode == PlayRepeat::off ? off : accent);
    PlainText::setToolTip(button, L::ofRuntimeKey(button, repeatKey(mode)));
}

void growIn(IconButton* button, const QString& icon, QEasingCurve::Type curve)
{
    button->switchIcon(icon, switchMs, curve);
}

} // namespace TransportButtons
