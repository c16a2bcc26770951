/*
 * Builds the playback section: crossfade, smart queue, speed with optional loudness normalizing,
 * alarm, visualizer, sleep timer, an equalizer when one exists, the desktop switches and the
 * shortcut list. The player and desktop integration may be absent, so their controls are disabled
 * or skipped and each lambda holds them through QPointer. The constructor connects once to their
 * signals, which update the stored widgets in place through the show methods. refresh rebuilds the
 * cards only when the accent changed since the last build; otherwise it just shows current values,
 * so a slider drag is not cut off.
 */
#include "screens/settings/panes/PlaybackPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/VisualizerService.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/ShortcutKeys.h"
#include "widgets/common/SliderDirection.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "services/playback/EqualizerService.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/sheets/AlarmCard.h"
#include "widgets/player/controls/CrossfadeSlider.h"
#include "widgets/player/sheets/EqualizerPanel.h"
#include "widgets/player/sheets/SleepTimer.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/kit/controls/ToggleSwitch.h"

namespace {

// Shorthand for a translated string looked up in the given context, with optional parameters.
QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

// The position is clamped to 0..speedSteps before scaling, so 10 gives 1.0, 30 gives 2.0 and -3
// gives 0.5.
double PlaybackPane::speedAt(int position)
{
    return 0.5 + std::clamp(position, 0, speedSteps) * 0.05;
}

// Rounds to the nearest step and clamps: 1.27 gives (0.77 / 0.05) = 15.4, rounded to 15, which is
// 1.25 again; 3.0 gives 50, clamped to 30.
int PlaybackPane::speedPosition(double speed)
{
    return std::clamp(int(std::lround((speed - 0.5) / 0.05)), 0, speedSteps);
}

// Fixed two decimals, so 1.25 gives "1.25x" and 0.5 gives "0.50x".
QString PlaybackPane::speedText(double speed)
{
    return QString::number(speed, 'f', 2) + QStringLiteral("x");
}

PlaybackPane::PlaybackPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent) : SettingsPane(deps, host, parent)
{
    // Done in the constructor, not in build, so each signal is connected once however often the
    // cards are rebuilt.
    followOwners();
}

void PlaybackPane::followOwners()
{
    // With no player none of the speed or sleep signals are followed.
    if (PlayerService* player = deps().player) {
        connect(player, &PlayerService::speedChanged, this, &PlaybackPane::showSpeed);
        // The time left counts down with every notification while the end stays the same.
        connect(player, &PlayerService::changed, this, &PlaybackPane::showSleep);
    }
    if (DesktopIntegration* desktop = deps().desktop) {
        // The song-only switch is enabled only while presence is on.
        connect(desktop, &DesktopIntegration::discordPresenceChanged, this, [this](bool on) {
            if (m_songOnly)
                m_songOnly->setEnabled(on);
        });
        connect(desktop, &DesktopIntegration::hotkeyFailuresChanged, this, &PlaybackPane::showHotkeyFailures);
    }
}

void PlaybackPane::refresh()
{
    // Only a new accent changes how the cards look; values are shown in place.
    if (m_speed && Kit::accent(this) == m_builtAccent) {
        showValues();
        return;
    }
    rebuild();
}

void PlaybackPane::showValues()
{
    // The switches follow their settings themselves.
    showSpeed();
    // The sleep line is refreshed together with the speed from the current player state.
    showSleep();
    if (const DesktopIntegration* desktop = deps().desktop) {
        if (m_songOnly)
            m_songOnly->setEnabled(desktop->discordPresence());
        showHotkeyFailures();
    }
}

void PlaybackPane::showSpeed()
{
    const PlayerService* player = deps().player;
    if (!player)
        return;
    // The slider is left alone while the user drags it, so a player notification cannot yank the
    // handle; the blocker keeps the programmatic setValue from firing valueChanged and sending the
    // speed back to the player.
    if (m_speed && !m_speed->isSliderDown()) {
        const QSignalBlocker block(m_speed);
        m_speed->setValue(speedPosition(player->speed()));
    }
    // While dragging, the label shows the slider's position instead of the player's speed, so the
    // two agree under the user's hand.
    if (m_speedText)
        m_speedText->setText(
            speedText(m_speed && m_speed->isSliderDown() ? speedAt(m_speed->value()) : player->speed()));
}

void PlaybackPane::showSleep()
{
    if (!m_sleepText)
        return;
    const PlayerService* player = deps().player;
    // Without a player, or when the timer gives no label, the line reads "off" in the dim colour;
    // otherwise the time left is shown in the accent.
    const std::optional<QString> left = player ? sleepTimerLabel(this, player) : std::nullopt;
    const QColor color = left ? Kit::accent(this) : QColor::fromRgba(SettingsStyle::dimColor);
    m_sleepText->setText(
        left ? text(this, Texts::sleep_left, {{QStringLiteral("time"), *left}}) : text(this, Texts::off));
    m_sleepText->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name(QColor::HexArgb)));
}

void PlaybackPane::showHotkeyFailures()
{
    const DesktopIntegration* desktop = deps().desktop;
    if (!desktop || !m_hotkeyWarning)
        return;
    const int failures = desktop->hotkeyFailures();
    // The warning is shown only for one or more failures; the text is set either way with the
    // count filled in.
    m_hotkeyWarning->setVisible(failures >= 1);
    m_hotkeyWarning->setText(
        text(this, Texts::global_hotkeys_failed, {{QStringLiteral("n"), QString::number(failures)}}));
}

void PlaybackPane::build(QWidget* column, QVBoxLayout* layout)
{
    // Recorded so refresh can tell whether the accent changed since these cards were built.
    m_builtAccent = Kit::accent(column);
    // Held as QPointer so lambdas that outlive the player see null instead of a dangling pointer.
    QPointer<PlayerService> player = deps().player;

    const SettingsParts::Card fade = SettingsParts::sectionCard(
        Icons::tune, text(column, Texts::crossfade), text(column, Texts::crossfade_sub), column);
    fade.panel->setObjectName(QStringLiteral("crossfadeCard"));
    fade.body->addWidget(new CrossfadeSlider(player, fade.panel));
    layout->addWidget(fade.panel);

    const SettingsParts::SwitchCard smart = SettingsParts::switchCard(
        Icons::autoAwesome, text(column, Texts::smart_queue), player ? &player->smartQueueSetting() : nullptr,
        text(column, Texts::smart_queue_sub),
        [player](bool on) {
            if (player)
                Guard::start(player->setSmartQueue(on));
        },
        column);
    smart.toggle->setObjectName(QStringLiteral("smartQueueSwitch"));
    layout->addWidget(smart.panel);

    layout->addWidget(speedCard(column));

    const SettingsParts::Card alarm =
        SettingsParts::sectionCard(Icons::alarm, text(column, Texts::alarm), std::nullopt, column);
    // The alarm card is given the accent as it was at build time.
    alarm.body->addWidget(new AlarmCard(deps().settings, m_builtAccent, alarm.panel));
    layout->addWidget(alarm.panel);

    const SettingsParts::SwitchCard visual = SettingsParts::switchCard(
        Icons::graphicEq, text(column, Texts::visualizer), &deps().visualizer.enabledSetting(),
        text(column, Texts::visualizer_sub), [&visualizer = deps().visualizer](bool on) { visualizer.setEnabled(on); },
        column);
    visual.toggle->setObjectName(QStringLiteral("visualizerSwitch"));
    layout->addWidget(visual.panel);

    layout->addWidget(sleepCard(column));
    // The equalizer card is added only when the service exists.
    if (EqualizerService* equalizer = deps().equalizer) {
        const SettingsParts::Card eq =
            SettingsParts::sectionCard(Icons::equalizer, text(column, Texts::equalizer), std::nullopt, column);
        eq.panel->setObjectName(QStringLiteral("equalizerCard"));
        eq.body->addWidget(new EqualizerPanel(equalizer, false, eq.panel));
        layout->addWidget(eq.panel);
    }

    // desktopCards adds its cards to the layout itself, after the equalizer.
    desktopCards(column, layout);
    // Called last so every stored widget exists before the values are filled in.
    showValues();
}

QWidget* PlaybackPane::sleepCard(QWidget* parent)
{
    SettingsHost* page = host();
    QPointer<PlayerService> player = deps().player;
    const SettingsParts::Card card = SettingsParts::sectionCard(
        Icons::bedtime, text(parent, Texts::sleep_timer), text(parent, Texts::sleep_timer_sub), parent);
    card.panel->setObjectName(QStringLiteral("sleepCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Starts empty; showSleep fills in its text and colour.
    m_sleepText = Kit::label(QString(), SettingsStyle::textPx, Qt::white, 600, card.panel);
    m_sleepText->setObjectName(QStringLiteral("sleepStatus"));
    row->addWidget(m_sleepText, 1);
    QPushButton* set = SettingsParts::outlinedButton(text(parent, Texts::sleep_set), card.panel);
    set->setObjectName(QStringLiteral("sleepSet"));
    // Without a player the button cannot open the sleep-timer sheet.
    set->setEnabled(player != nullptr);
    // The page is the connection context, so the click handler goes away with the page.
    connect(set, &QPushButton::clicked, page, [page, player] {
        if (player)
            Guard::start(showSleepTimerSheet(page, player));
    });
    row->addWidget(set);
    card.body->addLayout(row);
    return card.panel;
}

QWidget* PlaybackPane::speedCard(QWidget* parent)
{
    SettingsHost* page = host();
    QPointer<PlayerService> player = deps().player;
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::speed, text(parent, Texts::playback_speed), std::nullopt, parent);
    card.panel->setObjectName(QStringLiteral("speedCard"));
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* slider = new QSlider(Qt::Horizontal, card.panel);
    SliderDirection::follow(slider);
    slider->setObjectName(QStringLiteral("speedSlider"));
    slider->setAccessibleName(text(parent, Texts::playback_speed));
    // Page step 1 makes each page key move the speed by one 0.05 step, the same as an arrow key.
    slider->setRange(0, speedSteps);
    slider->setPageStep(1);
    line->addWidget(slider, 1);
    QLabel* value = Kit::label(QString(), SettingsStyle::textPx + 1, Qt::white, 700, card.panel);
    value->setObjectName(QStringLiteral("speedValue"));
    // Wide enough for "0.00x" plus 4 pixels; every speed has the same form, so the label keeps its
    // width as the digits change.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0.00x")) + 4);
    line->addWidget(value);
    card.body->addLayout(line);
    // Stored so showSpeed and refresh can reach the slider and its label later.
    m_speed = slider;
    m_speedText = value;
    // Every position change, from a drag or a key, updates the label and sets the player's speed
    // at once; only the blocked setValue in showSpeed bypasses this.
    connect(slider, &QSlider::valueChanged, page, [this, page, player](int position) {
        if (m_speedText)
            m_speedText->setText(speedText(speedAt(position)));
        if (player)
            Guard::start(player->setSpeed(speedAt(position)));
    });
    // The switch is there only while the tool that measures loudness is.
    if (SpotdlRunner::available(deps().toolsFolder)) {
        // The normalize switch sits inside the speed card under the slider.
        const SettingsParts::SwitchRow row = SettingsParts::settingSwitchRow(
            player ? &player->normalizeSetting() : nullptr, text(parent, Texts::normalize_sub),
            [page, player](bool on) {
                if (player)
                    Guard::start(player->setNormalize(on));
            },
            card.panel);
        row.toggle->setObjectName(QStringLiteral("normalizeSwitch"));
        card.body->addWidget(row.row);
    }
    return card.panel;
}

QWidget* PlaybackPane::desktopCards(QWidget* parent, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    QPointer<DesktopIntegration> desktop = deps().desktop;
    // Each card's toggle is disabled when there is no desktop integration, and its setting is then
    // null.
    auto addSwitchCard = [&](const QString& icon, TextKey title, TextKey sub, const StoredSetting<bool>* setting,
                             std::function<void(bool)> set, const QString& name) {
        const SettingsParts::SwitchCard card =
            SettingsParts::switchCard(icon, text(parent, title), setting, text(parent, sub), std::move(set), parent);
        card.toggle->setObjectName(name);
        card.toggle->setEnabled(desktop != nullptr);
        layout->addWidget(card.panel);
        return card;
    };
    const SettingsParts::SwitchCard hotkeys = addSwitchCard(
        Icons::keyboard, Texts::global_hotkeys, Texts::global_hotkeys_sub,
        desktop ? &desktop->globalHotkeysSetting() : nullptr,
        [page, desktop](bool on) {
            if (desktop)
                Guard::start(desktop->setGlobalHotkeys(on));
        },
        QStringLiteral("hotkeysSwitch"));
    // The warning sits inside the hotkeys card and stays hidden until showHotkeyFailures counts at
    // least one failure.
    m_hotkeyWarning = Kit::label(
        QString(), SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::warnColor), 400, hotkeys.panel);
    m_hotkeyWarning->setObjectName(QStringLiteral("hotkeyWarning"));
    m_hotkeyWarning->setWordWrap(true);
    m_hotkeyWarning->hide();
    hotkeys.body->addWidget(m_hotkeyWarning);

    addSwitchCard(
        Icons::headphones, Texts::media_keys, Texts::media_keys_sub, desktop ? &desktop->mediaKeysSetting() : nullptr,
        [page, desktop](bool on) {
            if (desktop)
                Guard::start(desktop->setMediaKeys(on));
        },
        QStringLiteral("mediaKeysSwitch"));

    const SettingsParts::SwitchCard discord = addSwitchCard(
        Icons::forum, Texts::discord_presence, Texts::discord_presence_sub,
        desktop ? &desktop->discordPresenceSetting() : nullptr,
        [desktop](bool on) {
            // Unlike the other switches, setDiscord is called directly, not started as a task.
            if (desktop)
                desktop->setDiscord(on);
        },
        QStringLiteral("discordSwitch"));
    const SettingsParts::SwitchRow songOnly = SettingsParts::settingSwitchRow(
        desktop ? &desktop->discordSongOnlySetting() : nullptr, text(parent, Texts::discord_song_only_sub),
        [desktop](bool on) {
            // A change is dropped while presence is off, matching the switch being disabled then.
            if (desktop && desktop->discordPresence())
                desktop->setDiscordSongOnly(on);
        },
        discord.panel);
    // Kept so the presence signal and showValues can enable or disable it.
    m_songOnly = songOnly.toggle;
    m_songOnly->setObjectName(QStringLiteral("songOnlySwitch"));
    discord.body->addWidget(songOnly.row);

    layout->addWidget(shortcutsCard(parent));

    const SettingsParts::SwitchCard tray = addSwitchCard(
        Icons::minimizeWindow, Texts::close_to_tray, Texts::close_to_tray_sub,
        desktop ? &desktop->closeToTraySetting() : nullptr,
        [page, desktop](bool on) {
            if (desktop)
                Guard::start(desktop->setCloseToTray(on));
        },
        QStringLiteral("closeToTraySwitch"));
    return tray.panel;
}

QWidget* PlaybackPane::shortcutsCard(QWidget* parent)
{
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::keyboardCommandKey, text(parent, Texts::shortcuts), std::nullopt, parent);
    card.panel->setObjectName(QStringLiteral("shortcutsCard"));
    card.body->setSpacing(6);
    // One row per shown shortcut: the keys in a boxed label, then the translated action taking the
    // rest of the width.
    for (const ShownShortcut& shortcut : ShortcutKeys::shown()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* keys = Kit::label(shortcut.keys, SettingsStyle::smallPx + 1, Qt::white, 600, card.panel);
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        // Key names read left to right in every language.
        keys->setLayoutDirection(Qt::LeftToRight);
        keys->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(255,255,255,20); border: 1px solid rgba(255,255,255,40);"
            " border-radius: 6px; padding: 3px 8px; }"));
        row->addWidget(keys);
        // The action is a text key and is translated here, unlike the key names.
        row->addWidget(Kit::label(text(parent, shortcut.action), SettingsStyle::textPx,
                           QColor::fromRgba(SettingsStyle::subtitleColor), 400, card.panel),
            1);
        card.body->addLayout(row);
    }
    return card.panel;
}
