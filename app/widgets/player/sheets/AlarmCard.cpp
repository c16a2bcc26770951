/*
 * Edits the active profile's alarm record through a switch, a time button, a playlist combo and
 * seven weekday chips. The body stays hidden until the first show. At that point load reads the
 * profile id, the record and the playlists, and rebuild copies the record into the controls. Every
 * user edit goes through save, which patches the held record, rebuilds the controls from it and
 * writes the whole record back. The m_rebuilding flag is set while rebuild moves the controls, so
 * their toggled handlers do not turn those programmatic changes into saves.
 */
#include "widgets/player/sheets/AlarmCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/TimeField.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/settings/SettingsStyle.h"

namespace {

// Values that do not read as numbers show as the defaults; the service's check fails on them.
int safeNumber(const std::function<int()>& read, int fallback)
{
    // Any exception from read is noted and swallowed. Callers pass 8 for the hour and 0 for the
    // minute, so a record whose numbers cannot be read shows and presets 08:00.
    try {
        return read();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "unreadable: the default shows");
        return fallback;
    }
}

} // namespace

// m_picker starts as the static askTime, so a click opens the real dialog unless setTimePicker has
// replaced it.
AlarmCard::AlarmCard(SettingsService settings, QColor accent, QWidget* parent)
    : QWidget(parent), m_accent(std::move(accent)), m_settings(settings), m_picker(&AlarmCard::askTime)
{
    // The outer layout holds only m_body, so while m_body is hidden the card shows no controls and
    // takes no space.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The switch row: its text beside the switch, which carries the same text for tests and
    // screen readers.
    auto* switchRow = new QHBoxLayout();
    switchRow->setSpacing(12);
    m_switchText =
        Kit::label(QString(), SettingsStyle::textPx, QColor::fromRgba(SettingsStyle::subtitleColor), 400, m_body);
    m_switchText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_switchText->setWordWrap(true);
    switchRow->addWidget(m_switchText, 1);
    m_switch = new ToggleSwitch(SettingsStyle::switchLook, m_body);
    m_switch->setAccent(m_accent);
    m_switch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    layout->addLayout(switchRow);
    // Only user toggles save here. Rebuild's setChecked runs with m_rebuilding set and is skipped.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_rebuilding)
            save({{QStringLiteral("enabled"), on}});
    });

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    m_time = new QToolButton(m_body);
    m_time->setObjectName(QStringLiteral("alarmTime"));
    m_time->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_time->setCursor(Qt::PointingHandCursor);
    m_time->setIcon(Icons::icon(Icons::alarm, m_accent, 18));
    m_time->setFont(Fonts::text(15, 700));
    // The accent at 18% opacity is the button's resting fill. Hover uses the same colour with a
    // stronger alpha.
    QColor tonal = m_accent;
    tonal.setAlphaF(0.18);
    m_time->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: %1; border: none; border-radius: 12px;"
                       " padding: 8px 14px; }"
                       "QToolButton:hover { background: %2; }")
            .arg(tonal.name(QColor::HexArgb),
                QColor(m_accent.red(), m_accent.green(), m_accent.blue(), 0x4D).name(QColor::HexArgb)));
    // Guard::start runs the pickTime coroutine, so the slot returns without waiting for the
    // dialog.
    connect(m_time, &QToolButton::clicked, this, [this] { Guard::start(pickTime()); });
    m_music = new QComboBox(m_body);
    m_music->setObjectName(QStringLiteral("alarmMusic"));
    m_music->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_music->setMinimumContentsLength(8);
    m_music->setCursor(Qt::PointingHandCursor);
    m_music->setFont(Fonts::text(14, 400));
    m_music->setStyleSheet(
        QStringLiteral(
            "QComboBox { color: white; background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.12);"
            " border-radius: 12px; padding: 7px 12px; }"
            "QComboBox:hover { border: 1px solid rgba(255,255,255,0.3); }"
            "QComboBox QAbstractItemView { background: #282828; color: white; border: none; outline: none;"
            " selection-background-color: %1; }")
            .arg(QColor(m_accent.red(), m_accent.green(), m_accent.blue(), 0x4D).name(QColor::HexArgb)));
    // activated fires only for user choices, unlike currentIndexChanged, so rebuild's clear,
    // addItem and setCurrentIndex need no m_rebuilding check here. Index 0 carries an empty id,
    // which saves the "all songs" choice.
    connect(m_music, &QComboBox::activated, this, [this](int index) {
        save({{QStringLiteral("playlistId"), m_music->itemData(index).toString()}});
    });
    row->addWidget(m_time);
    row->addWidget(m_music, 1);
    layout->addLayout(row);

    // The weekdays wrap when the card is narrow (longer names in some languages).
    auto* days = new QWidget(m_body);
    auto* chips = new FlowLayout(days, 8, false);
    // Chip i (0-based) stands for day i + 1, the same mapping rebuild uses when it checks the
    // chips.
    for (int day = 1; day <= 7; ++day) {
        auto* chip = new ChoiceChip(QString(), SettingsStyle::chipLook, days);
        chip->setCheckable(true);
        chip->setAttribute(Qt::WA_Hover);
        connect(chip, &QAbstractButton::toggled, this, [this, day](bool on) {
            if (m_rebuilding)
                return;
            // The new list starts from the stored days, not from the chips. For example, stored
            // [1, 5] with day 3 turned on gives [1, 5, 3], sorted to [1, 3, 5]; turning day 5 off
            // gives [1]. removeAll also drops duplicates of that day.
            QList<int> chosen = storedDays();
            chosen.removeAll(day);
            if (on)
                chosen.append(day);
            std::sort(chosen.begin(), chosen.end());
            QJsonArray list;
            for (int d : chosen)
                list.append(d);
            save({{QStringLiteral("days"), list}});
        });
        chips->addWidget(chip);
        m_days.append(chip);
    }
    layout->addWidget(days);

    m_body->hide(); // nothing, and no space, until loaded
    // The switch text and chip texts start empty; retranslate fills them and reruns rebuild only
    // once the record is loaded.
    LocaleBinding::attach(this, [this] { retranslate(); });
}

void AlarmCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading happens once. Later shows keep the held record, and save reloads only when the
    // profile has changed.
    if (!m_loaded)
        load();
}

void AlarmCard::load()
{
    // m_profile records whose alarm m_record holds; save compares it with the current pid.
    m_profile = m_settings.pid();
    m_record = m_settings.statistics().getAlarm();
    m_playlists = m_settings.collections().getPlaylists();
    m_loaded = true;
    // The body appears before rebuild fills it. updateGeometry lets the parent layout make room
    // now that the body takes space.
    m_body->show();
    rebuild();
    updateGeometry();
}

QList<int> AlarmCard::storedDays() const
{
    // Unreadable days become an empty list, so every chip shows unchecked and the next chip toggle
    // saves only that day.
    try {
        return m_record.days();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "unreadable days show as none chosen");
        return {};
    }
}

void AlarmCard::save(const QJsonObject& patch)
{
    // Another profile became active while the card was shown: edit that profile's alarm, not
    // the one loaded before.
    if (m_settings.pid() != m_profile)
        load();
    // The record is patched and the controls are rebuilt before the write. If setAlarm throws a
    // std::exception, the card keeps showing the patched values and only a warning is logged.
    m_record = m_record.patched(patch);
    rebuild();
    try {
        m_settings.statistics().setAlarm(m_record);
    } catch (const std::exception& e) {
        qWarning("alarm: the alarm could not be saved: %s", e.what());
    }
}

QCoro::Task<std::optional<QTime>> AlarmCard::askTime(QWidget* context, QTime preset)
{
    // The dialog is created without a parent and handed to Overlays::dialog below. Its texts and
    // accent are taken from context.
    auto* dialog = new DialogContent(L::of(context, Texts::alarm));
    dialog->setObjectName(QStringLiteral("alarmTimeDialog"));
    auto* edit = new TimeField(preset, dialog);
    edit->setObjectName(QStringLiteral("alarmTimeEdit"));
    dialog->body()->addWidget(edit);
    QPushButton* cancel = dialog->addButton(L::of(context, Texts::cancel));
    QPushButton* save = dialog->addButton(L::of(context, Texts::save), false, Kit::accent(context));
    // Cancel closes with no value and Save closes with the field's time. The awaited answer is
    // whatever is passed to Overlays::close.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, edit] { Overlays::close(dialog, edit->time()); });
    Completion closed = Overlays::dialog(context, dialog);
    // Focus moves to the time field after Overlays::dialog has taken the dialog and before the
    // wait starts.
    edit->setFocus();
    const QVariant answer = co_await closed;
    // Any answer that Overlays::dismissed flags yields nullopt; otherwise the QVariant is read as
    // a QTime.
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toTime();
}

QCoro::Task<> AlarmCard::pickTime()
{
    // The dialog opens preset to the stored time, or to 08:00 when the hour and minute cannot be
    // read.
    const int hour = safeNumber([this] { return m_record.hour(); }, 8);
    const int minute = safeNumber([this] { return m_record.minute(); }, 0);
    // The card may be destroyed while the dialog is open. In that case self turns null and the
    // result is dropped instead of saved.
    QPointer<AlarmCard> self(this);
    auto picking = m_picker(this, QTime(hour, minute));
    const std::optional<QTime> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // Hour and minute go in one patch, so a single save writes both.
    save({{QStringLiteral("hour"), picked->hour()}, {QStringLiteral("minute"), picked->minute()}});
}

void AlarmCard::rebuild()
{
    // m_rebuilding stays set until the end, so the switch and chip handlers ignore every
    // setChecked below.
    m_rebuilding = true;
    m_switch->setChecked(m_record.enabled());
    const int hour = safeNumber([this] { return m_record.hour(); }, 8);
    const int minute = safeNumber([this] { return m_record.minute(); }, 0);
    // Both numbers are zero-padded to two digits: hour 7 and minute 5 read "07:05".
    m_time->setText(QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')));

    // The combo is refilled on each rebuild, so both the translated first item and the chosen
    // playlist stay current. Item 0 has an empty id.
    m_music->clear();
    m_music->addItem(L::of(this, Texts::alarm_all_songs), QString());
    QString chosen;
    try {
        chosen = m_record.playlistId();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable choice shows as all songs");
    }
    // current stays 0 ("all songs") when no id is stored or no playlist has that id. With
    // playlists A and B and B's id stored, B lands at index 2.
    int current = 0;
    for (const Playlist& playlist : m_playlists) {
        m_music->addItem(playlist.name, playlist.id);
        if (!chosen.isEmpty() && playlist.id == chosen)
            current = m_music->count() - 1;
    }
    m_music->setCurrentIndex(current);

    const QList<int> days = storedDays();
    for (int i = 0; i < m_days.size(); ++i)
        m_days[i]->setChecked(days.contains(i + 1));
    m_rebuilding = false;
}

void AlarmCard::retranslate()
{
    const QString switchText = L::of(this, Texts::alarm_sub);
    m_switch->setText(switchText);
    m_switch->setAccessibleName(switchText);
    PlainText::set(m_switchText, switchText);
    // The weekday names come as one comma-separated text. With fewer names than chips, for example
    // five, chips 6 and 7 show "6" and "7".
    const QStringList names = L::of(this, Texts::weekdays_short).split(QLatin1Char(','));
    for (int i = 0; i < m_days.size(); ++i)
        m_days[i]->setText(i < names.size() ? names[i].trimmed() : QString::number(i + 1));
    // rebuild refreshes the "all songs" item, whose text lives inside the combo.
    if (m_loaded)
        rebuild();
}
