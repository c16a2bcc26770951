#pragma once

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/settings/AlarmSettings.h"
#include "models/library/Playlist.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/ToggleSwitch.h"

class QComboBox;
class QLabel;
class QToolButton;

// The editor of the profile's alarm: the switch, the time, the music and the weekdays. It
// loads the record when first shown and writes the whole record on every change.
class AlarmCard : public QWidget {
    Q_OBJECT
public:
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget* parent, QTime preset)>;

    AlarmCard(SettingsService settings, QColor accent, QWidget* parent = nullptr);

    bool loaded() const { return m_loaded; }
    const AlarmSettings& record() const { return m_record; }
    // The dialog that picks a time; askTime unless replaced (tests).
    void setTimePicker(TimePicker picker) { m_picker = std::move(picker); }
    // The time dialog over the window of `context`: the time as hours and minutes, "cancel" and
    // "save"; the picked time, nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QTime>> askTime(QWidget* context, QTime preset);

    // The parts, for the settings page's layout and for tests.
    ToggleSwitch* enabledSwitch() const { return m_switch; }
    QToolButton* timeButton() const { return m_time; }
    QComboBox* musicChoice() const { return m_music; }
    const QList<ChoiceChip*>& dayChips() const { return m_days; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void save(const QJsonObject& patch);
    void rebuild();
    void retranslate();
    QCoro::Task<> pickTime();
    QList<int> storedDays() const;

    QColor m_accent;
    bool m_loaded = false;
    SettingsService m_settings;
    QString m_profile; // the profile whose record is held
    AlarmSettings m_record;
    QList<Playlist> m_playlists;
    TimePicker m_picker;
    bool m_rebuilding = false;

    QWidget* m_body = nullptr;
    QLabel* m_switchText = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QToolButton* m_time = nullptr;
    QComboBox* m_music = nullptr;
    QList<ChoiceChip*> m_days;
};
