#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "services/playback/EqualizerService.h"

class ChoiceChip;
class QLabel;
class QSlider;
class ToggleSwitch;

// The equalizer's switch, preset chips and ten band sliders, a view over EqualizerService that
// follows its notifications. Settings embeds it without the title row.
class EqualizerPanel : public QWidget {
    Q_OBJECT
public:
    EqualizerPanel(EqualizerService* equalizer, bool showTitle, QWidget* parent = nullptr);

    // A band's gain as its label shows it: "+" above 0, rounded with halves away from zero,
    // never "-0" (0.4 → "+0", -0.4 → "0", -0.5 → "-1").
    static QString gainLabel(double dB);
    // A centre frequency: 31, 500, 1k, 2.5k, 16k.
    static QString frequencyLabel(int hz);
    // Slider steps are half decibels.
    static constexpr int stepsPerDb = 2;

    ToggleSwitch* enabledSwitch() const { return m_switch; }
    const QList<ChoiceChip*>& presetChips() const { return m_chips; }
    ChoiceChip* customChip() const { return m_custom; }
    const QList<QSlider*>& bandSliders() const { return m_sliders; }
    const QList<QLabel*>& gainLabels() const { return m_gains; }
    QWidget* bandArea() const { return m_bands; }
    double bandOpacity() const;

private:
    void refresh();
    void retranslate();

    QPointer<EqualizerService> m_equalizer;
    bool m_showTitle;
    QLabel* m_title = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QList<ChoiceChip*> m_chips;
    ChoiceChip* m_custom = nullptr;
    QWidget* m_bands = nullptr;
    QList<QSlider*> m_sliders;
    QList<QLabel*> m_gains;
};
