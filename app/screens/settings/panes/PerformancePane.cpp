/*
 * Builds the performance section as three cards of choice chips, one card each for the visual
 * quality, the memory limit and the processor limit held by the shared PerformanceService. Each
 * card comes from chipCard, which lays out one chip per choice, marks the chip whose value equals
 * the service's current value and hands a tapped chip's value to a setter callback. The
 * constructor refreshes the pane whenever the service reports a change, so the chosen chips follow
 * the service, not the taps.
 */
#include "screens/settings/panes/PerformancePane.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/WrapGrid.h"

namespace {

// One chip's stored value and its shown label; the value is what the setter receives when the chip
// is tapped.
struct Chip {
    int value;
    QString label;
};

// Builds a titled card with one row of chips and a trailing stretch that keeps them packed at the
// start. Each chip is named after the card plus its value, so the chip with value 50 under
// "perfCpu" is named "perfCpu_50".
QWidget* chipCard(SettingsHost* page, QWidget* parent, const QString& icon, TextKey title, TextKey subtitle,
    const QString& name, const QList<Chip>& chips, int current, std::function<void(int)> choose)
{
    const SettingsParts::Card card =
        SettingsParts::sectionCard(icon, L::of(parent, title), L::of(parent, subtitle), parent);
    card.panel->setObjectName(name);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const Chip& chip : chips) {
        ChoiceChip* button = SettingsParts::chip(chip.label, chip.value == current, card.panel);
        button->setObjectName(name + QLatin1Char('_') + QString::number(chip.value));
        // The value is copied so the lambda holds a plain int rather than a reference into the
        // chip list, which is gone once build returns.
        const int value = chip.value;
        // The chosen chip stays chosen until the owner says otherwise, and a tap on it sets it again.
        QObject::connect(
            button, &QAbstractButton::clicked, page, [value, choose] { Guard::run([&] { choose(value); }); });
        row->addWidget(button);
    }
    row->addStretch(1);
    card.body->addLayout(row);
    return card.panel;
}

} // namespace

PerformancePane::PerformancePane(SettingsDeps& deps, SettingsHost* host, QWidget* parent)
    : SettingsPane(deps, host, parent)
{
    // Connected once here rather than in build, so rebuilding the cards never stacks extra
    // connections.
    connect(&deps.performance, &PerformanceService::changed, this, [this] { refresh(); });
}

// Integer division truncates, so 512 gives "512 MB", 2048 gives "2 GB" and 1536 gives "1 GB".
QString PerformancePane::ramLabel(const QObject* context, int mb)
{
    if (mb == 0)
        return L::of(context, Texts::perf_auto);
    if (mb < 1024)
        return QString::number(mb) + QStringLiteral(" MB");
    return QString::number(mb / 1024) + QStringLiteral(" GB");
}

// The percent sign comes before the number: 25 gives "%25".
QString PerformancePane::cpuLabel(const QObject* context, int percent)
{
    if (percent == 0)
        return L::of(context, Texts::perf_no_limit);
    return QStringLiteral("%") + QString::number(percent);
}

void PerformancePane::build(QWidget* column, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    PerformanceService& performance = deps().performance;
    // The quality enum is passed through the chips as an int and cast back to PerfQuality in the
    // setter.
    const QList<Chip> qualities{{int(PerfQuality::low), L::of(column, Texts::perf_low)},
        {int(PerfQuality::balanced), L::of(column, Texts::perf_balanced)},
        {int(PerfQuality::high), L::of(column, Texts::perf_high)}};
    layout->addWidget(chipCard(page, column, Icons::autoAwesome, Texts::perf_quality, Texts::perf_quality_sub,
        QStringLiteral("perfQuality"), qualities, int(performance.quality()),
        [&performance](int value) { performance.setQuality(PerfQuality(value)); }));
    QList<Chip> rams;
    for (int mb : PerformanceService::ramChoices())
        // A mark keeps "256 MB" in that order inside right-to-left text.
        rams.append({mb, mb == 0 ? ramLabel(column, mb) : QChar(0x200E) + ramLabel(column, mb)});
    layout->addWidget(
        chipCard(page, column, Icons::memory, Texts::perf_ram, Texts::perf_ram_sub, QStringLiteral("perfRam"), rams,
            performance.ramMb(), [&performance](int value) { Guard::start(performance.setRamMb(value)); }));
    QList<Chip> cpus;
    for (int percent : PerformanceService::cpuChoices())
        cpus.append({percent, cpuLabel(column, percent)});
    layout->addWidget(
        chipCard(page, column, Icons::speed, Texts::perf_cpu, Texts::perf_cpu_sub, QStringLiteral("perfCpu"), cpus,
            performance.cpuPercent(), [&performance](int value) { Guard::start(performance.setCpuPercent(value)); }));
}
