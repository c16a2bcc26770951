#pragma once

#include <QPointer>

#include "screens/settings/panes/SettingsPane.h"

class QLabel;
class QSlider;
class ToggleSwitch;

// The playback section: the player's options, the alarm, the visualizer, the desktop switches
// and the keyboard shortcuts. Controls follow their owners in place, so a drag goes on while
// the player notifies; each control follows its own value's signal.
class PlaybackPane : public SettingsPane {
    Q_OBJECT
public:
    // The speed slider's 31 positions: 0.5 to 2.0 in steps of 0.05.
    static constexpr int speedSteps = 30;
    static double speedAt(int position);
    static int speedPosition(double speed);
    // Two decimals and "x": "1.00x".
    static QString speedText(double speed);

    PlaybackPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent);

    void refresh() override;

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    void showValues();
    void showSpeed();
    void showSleep();
    void showHotkeyFailures();
    void followOwners();
    QWidget* speedCard(QWidget* parent);
    QWidget* sleepCard(QWidget* parent);
    QWidget* shortcutsCard(QWidget* parent);
    QWidget* desktopCards(QWidget* parent, QVBoxLayout* layout);

    QColor m_builtAccent;
    QPointer<QSlider> m_speed;
    QPointer<QLabel> m_speedText;
    QPointer<QLabel> m_sleepText;
    QPointer<QLabel> m_hotkeyWarning;
    QPointer<ToggleSwitch> m_songOnly;
};
