#pragma once

#include <QString>

#include "screens/settings/panes/SettingsPane.h"

// The performance section: chips for the visual quality, the memory limit and the processor
// limit of the one application-wide performance settings.
class PerformancePane : public SettingsPane {
    Q_OBJECT
public:
    PerformancePane(SettingsDeps& deps, SettingsHost* host, QWidget* parent);

    // 0: "perf_auto"; below 1024: "<n> MB"; else "<n / 1024> GB".
    static QString ramLabel(const QObject* context, int mb);
    // 0: "perf_no_limit"; else "%" + n.
    static QString cpuLabel(const QObject* context, int percent);

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;
};
