/*
 * Shows and edits EqualizerService's state: an on/off switch, one chip per preset plus a custom
 * chip, and one vertical slider per band frequency. User input goes straight to the service
 * through setEnabled, setPreset and setGain. The service's changed signal runs refresh, which
 * copies enabled, preset and gains back into the controls with their signals blocked, so nothing
 * is sent back. The service is held through a QPointer, so every handler and refresh check it
 * first. With showTitle the header carries an icon and a fixed title; without it, the title reads
 * as on or off.
 */
#include "widgets/player/sheets/EqualizerPanel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"

namespace {

// The preset name for which refresh shows the custom chip.
const QString customPreset = QStringLiteral("custom");

// Styles the vertical band sliders: the add-page in the accent, the groove and sub-page in
// translucent white, and a round handle 2 × bandThumbRadius across.
QString sliderStyle(const QColor& accent)
{
    const QString a = QStringLiteral("rgba(%1,%2,%3,1)").arg(accent.red()).arg(accent.green()).arg(accent.blue());
    // The handle's negative side margin lets it extend past the thin track. For instance, a radius
    // of 8 and a track of 2 give a margin of 0 -7.5px.
    return QStringLiteral(
        "QSlider::groove:vertical { width: %2px; background: rgba(255,255,255,0.24); border-radius: 1px; }"
        "QSlider::add-page:vertical { background: %1; border-radius: 1px; }"
        "QSlider::sub-page:vertical { background: rgba(255,255,255,0.24); border-radius: 1px; }"
        "QSlider::handle:vertical { background: %1; height: %3px; width: %3px; margin: 0 -%4px; border-radius: %5px; }")
        .arg(a)
        .arg(PlayerStyle::bandTrack)
        .arg(2 * PlayerStyle::bandThumbRadius)
        .arg(PlayerStyle::bandThumbRadius - PlayerStyle::bandTrack / 2.0 + 0.5, 0, 'f', 1)
        .arg(PlayerStyle::bandThumbRadius);
}

} // namespace

QString EqualizerPanel::gainLabel(double dB)
{
    // lround rounds halves away from zero. The "+" is decided on dB itself, not on the rounded
    // value.
    const long rounded = std::lround(dB);
    const QString number = QString::number(rounded == 0 ? 0 : rounded);
    return dB > 0 ? QStringLiteral("+") + number : number;
}

QString EqualizerPanel::frequencyLabel(int hz)
{
    // Below 1000 Hz the number shows as is. Whole kilohertz drop the decimal (2000 → "2k"); other
    // values keep one decimal (12500 → "12.5k").
    if (hz < 1000)
        return QString::number(hz);
    if (hz % 1000 == 0)
        return QString::number(hz / 1000) + QStringLiteral("k");
    return QString::number(hz / 1000.0, 'f', 1) + QStringLiteral("k");
}

EqualizerPanel::EqualizerPanel(EqualizerService* equalizer, bool showTitle, QWidget* parent)
    : QWidget(parent), m_equalizer(equalizer), m_showTitle(showTitle)
{
    setObjectName(QStringLiteral("equalizerPanel"));
    // The accent is read from the parent when one is given, otherwise from the panel itself.
    const QColor accent = Kit::accent(parent ? static_cast<QObject*>(parent) : this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PlayerStyle::smallGap);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    if (showTitle) {
        auto* icon = new QLabel(this);
        icon->setPixmap(Icons::pixmap(Icons::equalizer, 22, accent, devicePixelRatioF()));
        header->addWidget(icon);
    }
    m_title = Kit::label(QString(), showTitle ? PlayerStyle::sheetTitlePx : PlayerStyle::rowTitlePx, Qt::white,
        showTitle ? 600 : 500, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setObjectName(QStringLiteral("equalizerTitle"));
    header->addWidget(m_title, 1);
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("equalizerSwitch"));
    // If the service has been destroyed, the QPointer is null and the toggle does nothing.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_equalizer)
            m_equalizer->setEnabled(on);
    });
    header->addWidget(m_switch);
    layout->addLayout(header);

    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, PlayerStyle::chipSpacing, false);
    // Chips follow the order of EqualizerService::presets(). Only the names are used here; the
    // gains stay with the service. Each chip keeps its name in the "preset" property, which
    // retranslate and refresh read back.
    for (const auto& [name, gains] : EqualizerService::presets()) {
        Q_UNUSED(gains);
        auto* chip = new ChoiceChip(QString(), chips);
        chip->setObjectName(QStringLiteral("preset_") + name);
        chip->setProperty("preset", name);
        QColor fill = accent;
        fill.setAlphaF(PlayerStyle::selectedChipOpacity);
        chip->setSelectedFill(fill);
        // A named copy of the binding, captured by value so that each chip's lambda holds its own
        // preset name.
        const QString chosen = name;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] {
            if (m_equalizer)
                m_equalizer->setPreset(chosen);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_custom = new ChoiceChip(QString(), chips);
    m_custom->setObjectName(QStringLiteral("preset_custom"));
    // The custom chip only turns the equalizer on. refresh shows it only while the preset is
    // "custom".
    connect(m_custom, &QAbstractButton::clicked, this, [this] {
        if (m_equalizer)
            m_equalizer->setEnabled(true);
    });
    flow->addWidget(m_custom);
    layout->addWidget(chips);

    m_bands = new QWidget(this);
    m_bands->setObjectName(QStringLiteral("equalizerBands"));
    m_bands->setFixedHeight(PlayerStyle::bandAreaHeight);
    m_bands->setStyleSheet(sliderStyle(accent));
    // The opacity effect belongs to m_bands. refresh dims it while the equalizer is off, and
    // bandOpacity reads it back.
    m_bands->setGraphicsEffect(new QGraphicsOpacityEffect(m_bands));
    // Frequencies rise to the right in every language, and "-4" is a number, not text to mirror.
    m_bands->setLayoutDirection(Qt::LeftToRight);
    auto* columns = new QHBoxLayout(m_bands);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    for (int band = 0; band < int(EqualizerService::frequencies.size()); ++band) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel* gain = Kit::label(QString(), 11, QColor::fromRgba(PlayerStyle::secondaryText), 500, m_bands);
        gain->setAlignment(Qt::AlignCenter);
        auto* slider = new QSlider(Qt::Vertical, m_bands);
        slider->setObjectName(QStringLiteral("band_") + QString::number(band));
        // Slider values are half-decibel steps: -24..24 covers -12..+12 dB, a page step moves 1
        // dB, and value 5 sends a gain of 2.5 dB.
        slider->setRange(-12 * stepsPerDb, 12 * stepsPerDb);
        slider->setSingleStep(1);
        slider->setPageStep(stepsPerDb);
        slider->setCursor(Qt::PointingHandCursor);
        connect(slider, &QSlider::valueChanged, this, [this, band](int value) {
            if (m_equalizer)
                m_equalizer->setGain(band, double(value) / stepsPerDb);
        });
        QLabel* frequency = Kit::label(frequencyLabel(EqualizerService::frequencies[band]), 11,
            QColor::fromRgba(PlayerStyle::secondaryText), 400, m_bands);
        frequency->setAlignment(Qt::AlignCenter);
        column->addWidget(gain);
        column->addWidget(slider, 1, Qt::AlignHCenter);
        column->addWidget(frequency);
        columns->addLayout(column, 1);
        m_sliders.append(slider);
        m_gains.append(gain);
    }
    layout->addWidget(m_bands);

    // Without a service nothing is connected and refresh returns early, so the controls keep their
    // initial state.
    if (equalizer)
        connect(equalizer, &EqualizerService::changed, this, &EqualizerPanel::refresh);
    LocaleBinding::attach(this, [this] { retranslate(); });
}

double EqualizerPanel::bandOpacity() const
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_bands->graphicsEffect());
    // Returns 1.0 when the bands carry no opacity effect.
    return effect ? effect->opacity() : 1.0;
}

void EqualizerPanel::retranslate()
{
    for (ChoiceChip* chip : m_chips) {
        // Preset names come from the service at runtime, so their texts are looked up with an
        // "eq_" key built from the name. The refresh that follows sets the title text.
        const QString text = L::ofRuntimeKey(this, QStringLiteral("eq_") + chip->property("preset").toString());
        chip->setText(text);
        chip->setAccessibleName(text);
    }
    m_custom->setText(L::of(this, Texts::eq_custom));
    refresh();
}

void EqualizerPanel::refresh()
{
    if (!m_equalizer)
        return;
    const bool enabled = m_equalizer->enabled();
    const QString preset = m_equalizer->preset();
    // The embedded form, without the title row, uses the title to say whether the equalizer is on
    // or off.
    if (m_showTitle)
        PlainText::set(m_title, L::of(this, Texts::equalizer));
    else
        PlainText::set(m_title, L::of(this, enabled ? Texts::eq_on : Texts::eq_off));
    {
        // Blocking signals keeps setChecked from firing toggled, which would call setEnabled back
        // on the service.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(enabled);
    }
    for (ChoiceChip* chip : m_chips)
        chip->setSelected(enabled && chip->property("preset").toString() == preset);
    // The custom chip shows only for the "custom" preset, and while shown it is selected whenever
    // the equalizer is on.
    m_custom->setVisible(preset == customPreset);
    m_custom->setSelected(enabled);
    const QList<double> gains = m_equalizer->gains();
    // The loop stops at whichever is shorter, the sliders or the service's gains. A gain of 2.3 dB
    // sets the slider to lround(4.6) = 5 (2.5 dB), while the label reads "+2".
    for (int band = 0; band < m_sliders.size() && band < gains.size(); ++band) {
        const QSignalBlocker block(m_sliders[band]);
        m_sliders[band]->setValue(int(std::lround(gains[band] * stepsPerDb)));
        PlainText::set(m_gains[band], gainLabel(gains[band]));
    }
    // While the equalizer is off, the bands fade to bandsOffOpacity but stay in place and usable.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_bands->graphicsEffect()))
        effect->setOpacity(enabled ? 1.0 : PlayerStyle::bandsOffOpacity);
}
