#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>

#include "services/store/StoredSetting.h"

class WindowChannel;

// The spectrum visualizer's application side: the on/off setting, the host's sound capture
// and its band levels, and the smoothing of the bars. The capture runs while at least one view
// is active: start() and stop() count the active views, so a new view made before the old one
// goes keeps it running.
class VisualizerService : public QObject {
    Q_OBJECT
public:
    static constexpr double riseFactor = 0.65;
    static constexpr double fallFactor = 0.14;

    VisualizerService(WindowChannel& channel, PreferencesStore& store, QObject* parent = nullptr);

    bool enabled() const { return m_enabled.value(); }
    // The switch as a stored setting, for a control bound to one.
    const StoredSetting<bool>& enabledSetting() const { return m_enabled; }
    // The stored "visualizer_on", true when absent.
    void load();
    // Stores the setting, then tells listeners; one the store refuses stays as it was and the
    // error goes on to the caller.
    void setEnabled(bool on);

    // An active view begins or ends; the host is told on the first begin and the last end.
    void start();
    void stop();
    int activeViews() const { return m_active; }

    // The host's band levels, lowest band first; empty on any failure, a non-number or a
    // non-finite level.
    QCoro::Task<QList<double>> read();
    // Levels rise fast and fall slowly toward the target; a missing value counts as 0.
    static QList<double> smooth(const QList<double>& previous, const QList<double>& target);

    // Back to the start state (tests).
    void reset();

Q_SIGNALS:
    void enabledChanged(bool on);

private:
    WindowChannel& m_channel;
    StoredSetting<bool> m_enabled;
    int m_active = 0;
};
