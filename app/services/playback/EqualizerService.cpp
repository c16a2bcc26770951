/*
 * Holds the equalizer's switch, preset name and ten gains in stored settings. A change is shown at
 * once and restarts two single-shot timers: after 120 ms the state goes to the attached handler,
 * and after 600 ms the three settings are written. The handler is held by QPointer, so once it is
 * destroyed, apply, the device queries and setAudioDevice do nothing. dispose stops both timers
 * and keeps the setters from starting them again.
 */
#include "services/playback/EqualizerService.h"

#include <QDebug>
#include <QLocale>
#include <cmath>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PreferencesStore.h"
#include "services/store/PrefKeys.h"

namespace {
constexpr int applyDelayMs = 120;
constexpr int saveDelayMs = 600;
// The wait after a new player attaches before its filter is sent.
constexpr int newPlayerDelayMs = 300;
// Gains are held within ±12 dB, both when read back and when set.
constexpr double maxGain = 12.0;

} // namespace

const QList<std::pair<QString, EqualizerService::Gains>>& EqualizerService::presets()
{
    // setPreset matches these names exactly; "custom" is not among them and is set only by
    // setGain.
    static const QList<std::pair<QString, Gains>> list{
        {QStringLiteral("flat"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("bass"), {7, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
        {QStringLiteral("treble"), {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}},
        {QStringLiteral("vocal"), {-2, -2, -1, 1, 4, 4, 3, 1, 0, -1}},
        {QStringLiteral("rock"), {5, 4, 3, 1, -1, -1, 1, 3, 4, 5}},
        {QStringLiteral("pop"), {-1, 1, 3, 4, 3, 0, -1, -1, 1, 2}},
        {QStringLiteral("electronic"), {5, 4, 2, 0, -2, 1, 0, 2, 4, 5}},
        {QStringLiteral("acoustic"), {4, 3, 2, 1, 2, 2, 3, 3, 2, 1}},
        {QStringLiteral("night"), {-3, -2, -1, 0, 1, 2, 2, 1, -1, -3}},
    };
    return list;
}

EqualizerService::EqualizerService(PreferencesStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_enabled(store, PrefKeys::eqEnabled), m_preset(store, PrefKeys::eqPreset),
      m_gains(store, PrefKeys::eqGains)
{
    m_applyTimer.setSingleShot(true);
    m_saveTimer.setSingleShot(true);
    // apply runs detached through Guard::start; nothing awaits it.
    connect(&m_applyTimer, &QTimer::timeout, this, [this] { Guard::start(apply()); });
    connect(&m_saveTimer, &QTimer::timeout, this, &EqualizerService::save);
    showAsReadBefore();
}

EqualizerService::~EqualizerService() = default;

QCoro::Task<> EqualizerService::init()
{
    // init awaits apply directly, and apply catches the handler's errors, so init never fails.
    auto pending = apply();
    co_await std::move(pending);
}

namespace {

bool heldAsAnotherKind(const PreferencesStore& store, const auto& key)
{
    // True when the key holds a value that cannot be read as the setting's kind.
    return store.contains(key) && !store.find(key);
}

} // namespace

void EqualizerService::showAsReadBefore()
{
    // A wrong kind under a key ended the reading there: the later settings keep their defaults.
    const bool enabledRead = !heldAsAnotherKind(m_store, PrefKeys::eqEnabled);
    // Example: if the switch is stored as text, the preset shows its default and the gains show
    // flat.
    if (!enabledRead)
        m_preset.show(PrefKeys::eqPreset.defaultValue);
    // The gains are only trusted when both the switch and the preset read cleanly.
    const bool gainsRead = enabledRead && !heldAsAnotherKind(m_store, PrefKeys::eqPreset);
    showGains(gainsRead ? gainsOf(m_gains.value()) : Gains{});
}

EqualizerService::Gains EqualizerService::gainsOf(const QStringList& texts)
{
    // A list of another length reads as flat; a text that is not a number as 0.
    Gains gains{};
    // Nine or eleven entries give all ten gains at 0.
    if (texts.size() != int(gains.size()))
        return gains;
    for (int i = 0; i < texts.size(); ++i) {
        bool ok = false;
        const double g = texts.at(i).trimmed().toDouble(&ok);
        // Example: " 15 " reads as 12, "abc" as 0, and a NaN as 0.
        gains[i] = ok && !std::isnan(g) ? std::clamp(g, -maxGain, maxGain) : 0.0;
    }
    return gains;
}

QList<double> EqualizerService::gains() const
{
    const Gains values = gainsOf(m_gains.value());
    return QList<double>(values.begin(), values.end());
}

void EqualizerService::showGains(const Gains& gains)
{
    QStringList texts;
    for (double g : gains)
        texts.append(gainText(g));
    m_gains.show(texts);
}

SongAudioHandler* EqualizerService::handler() const
{
    return m_handler.data();
}

void EqualizerService::attachPlayer(SongAudioHandler* handler)
{
    if (!handler)
        return;
    m_handler = handler;
    // Gapless is requested at once; a refusal is ignored.
    Guard::start(IgnoredError::await(handler->setGapless(true), "a player that refuses has closed"));
    // The timer is tied to this object, so it does not fire after the service is destroyed.
    QTimer::singleShot(newPlayerDelayMs, this, [this] { Guard::start(apply()); });
}

QCoro::Task<> EqualizerService::apply()
{
    if (!m_handler)
        co_return;
    // Failures are only logged, so a bad handler never stops later applies.
    try {
        auto pending = m_handler->setEqualizer(enabled(), gains());
        co_await std::move(pending);
    } catch (const std::exception& e) {
        qWarning().noquote() << "equalizer:" << e.what();
    }
}

void EqualizerService::setEnabled(bool on)
{
    m_enabled.show(on);
    Q_EMIT changed();
    scheduleApply();
    scheduleSave();
}

// An unknown name changes nothing and emits nothing.
void EqualizerService::setPreset(const QString& name)
{
    for (const auto& [presetName, values] : presets()) {
        if (presetName != name)
            continue;
        m_preset.show(name);
        showGains(values);
        // Picking a preset also switches the equalizer on.
        m_enabled.show(true);
        Q_EMIT changed();
        scheduleApply();
        scheduleSave();
        return;
    }
}

void EqualizerService::setGain(int index, double dB)
{
    // An index outside 0 to 9 is ignored.
    if (index < 0 || index >= int(Gains().size()))
        return;
    Gains gains = gainsOf(m_gains.value());
    // A NaN sets the band to 0; 20 dB sets it to 12.
    gains[index] = std::isnan(dB) ? 0.0 : std::clamp(dB, -maxGain, maxGain);
    showGains(gains);
    // Any manual change of a band makes the preset "custom".
    m_preset.show(QStringLiteral("custom"));
    m_enabled.show(true);
    Q_EMIT changed();
    scheduleApply();
    scheduleSave();
}

// Each call restarts the timer, so three changes within 120 ms send one apply.
void EqualizerService::scheduleApply()
{
    if (!m_disposed)
        m_applyTimer.start(applyDelayMs);
}

void EqualizerService::scheduleSave()
{
    if (!m_disposed)
        m_saveTimer.start(saveDelayMs);
}

void EqualizerService::save()
{
    // If the switch fails to save, the preset and gains are skipped too until the next change.
    try {
        m_enabled.save();
        m_preset.save();
        m_gains.save();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the state stays in memory and the next change writes it");
    }
}

QString EqualizerService::gainText(double dB)
{
    // 3 gives "3" and then "3.0"; 2.5 stays "2.5".
    QString text = QString::number(dB, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<AudioDevice> EqualizerService::audioDevice() const
{
    if (!m_handler)
        return std::nullopt;
    return m_handler->audioDevice();
}

QList<AudioDevice> EqualizerService::audioDevices() const
{
    if (!m_handler)
        return {};
    return m_handler->audioDevices();
}

QCoro::Task<> EqualizerService::setAudioDevice(AudioDevice device)
{
    if (!m_handler)
        co_return;
    // The service may be destroyed while the device switches, so changed is emitted only if it
    // still exists.
    QPointer<EqualizerService> self(this);
    auto pending = m_handler->setAudioDevice(device);
    co_await std::move(pending);
    if (self)
        Q_EMIT changed();
}

void EqualizerService::dispose()
{
    // The values can still change and be shown, but nothing is applied or saved by the timers
    // after this.
    m_disposed = true;
    m_applyTimer.stop();
    m_saveTimer.stop();
}
