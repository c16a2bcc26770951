/*
 * Shows and edits the alarm of the active settings profile: an on switch, a time button, a music
 * chooser and seven weekday chips. Nothing is read until the card is first shown; then load
 * fetches the alarm record and playlists and reveals the body. Every edit goes through save, which
 * patches the record, redraws all controls from it with rebuild and writes it back. The
 * m_rebuilding flag keeps the toggles that rebuild causes from saving again.
 */
#include "widgets/player/AlarmCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"

namespace {

// A modal time prompt in 24-hour form that returns nullopt when cancelled or closed; it is the
// card's default picker.
std::optional<QTime> askTime(QWidget* parent, QTime preset)
{
    QDialog dialog(parent);
    auto* edit = new QTimeEdit(preset, &dialog);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->time();
}

// Values that do not read as numbers show as the defaults; the service's check fails on them.
int safeNumber(const std::function<int()>& read, int fallback)
{
    // An exception of any type from the read gives the fallback.
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

} // namespace

AlarmCard::AlarmCard(QColor accent, QWidget* parent) : QWidget(parent), m_accent(std::move(accent)), m_picker(&askTime)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);

    m_switch = new QCheckBox(m_body);
    QPalette palette = m_switch->palette();
    palette.setColor(QPalette::Highlight, m_accent);
    m_switch->setPalette(palette);
    layout->addWidget(m_switch);
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rebuilding)
            save({{QStringLiteral("enabled"), on}});
    });

    auto* row = new QHBoxLayout();
    m_time = new QToolButton(m_body);
    m_time->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_time->setIcon(QIcon::fromTheme(QStringLiteral("alarm-symbolic"), QIcon::fromTheme(QStringLiteral("chronometer"))));
    connect(m_time, &QToolButton::clicked, this, &AlarmCard::pickTime);
    m_music = new QComboBox(m_body);
    m_music->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_music->setMinimumContentsLength(8);
    // activated fires only on a user's choice, so clearing and refilling the list in rebuild saves
    // nothing. The item data is the playlist id, which is empty for all songs.
    connect(m_music, &QComboBox::activated, this, [this](int index) {
        save({{QStringLiteral("playlistId"), m_music->itemData(index).toString()}});
    });
    row->addWidget(m_time);
    row->addWidget(m_music, 1);
    layout->addLayout(row);

    auto* chips = new QHBoxLayout();
    // Day numbers run from 1 to 7 in chip order, and these are the numbers the record stores.
    for (int day = 1; day <= 7; ++day) {
        auto* chip = new QPushButton(m_body);
        chip->setCheckable(true);
        connect(chip, &QPushButton::toggled, this, [this, day](bool on) {
            if (m_rebuilding)
                return;
            // The list comes from the record, not the chips. E.g. stored [1, 5] with chip 3 turned
            // on gives [1, 5, 3], sorted to [1, 3, 5]. removeAll runs first so a day never appears
            // twice.
            QList<int> days = storedDays();
            days.removeAll(day);
            if (on)
                days.append(day);
            std::sort(days.begin(), days.end());
            QJsonArray list;
            for (int d : days)
                list.append(d);
            save({{QStringLiteral("days"), list}});
        });
        chips->addWidget(chip);
        m_days.append(chip);
    }
    layout->addLayout(chips);

    m_body->hide(); // nothing, and no space, until loaded
    LocaleBinding::attach(this, [this] { retranslate(); });
}

QSize AlarmCard::sizeHint() const
{
    // Reports zero size before loading, so the card takes no space in its layout until then.
    return m_loaded ? QWidget::sizeHint() : QSize(0, 0);
}

void AlarmCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show loads; after that, save keeps the record current.
    if (!m_loaded)
        load();
}

void AlarmCard::load()
{
    // Remembers the profile so that save can notice a switch to another one.
    m_profile = SettingsService::pid();
    m_record = m_settings.getAlarm();
    m_playlists = m_settings.getPlaylists();
    m_loaded = true;
    m_body->show();
    rebuild();
    updateGeometry();
}

QList<int> AlarmCard::storedDays() const
{
    try {
        return m_record.days();
    } catch (...) {
        return {};
    }
}

void AlarmCard::save(const QJsonObject& patch)
{
    // Another profile became active while the card was shown: edit that profile's alarm, not
    // the one loaded before.
    if (SettingsService::pid() != m_profile)
        load();
    // Rebuilds before writing so the controls show the edit even if storing fails. A failure is
    // only logged, and the patched record stays in memory.
    m_record = m_record.patched(patch);
    rebuild();
    try {
        m_settings.setAlarm(m_record);
    } catch (const std::exception& e) {
        qWarning("alarm: the alarm could not be saved: %s", e.what());
    }
}

void AlarmCard::pickTime()
{
    // A time that does not read opens the prompt at 08:00.
    const int hour = safeNumber([this] { return m_record.hour(); }, 8);
    const int minute = safeNumber([this] { return m_record.minute(); }, 0);
    const auto picked = m_picker(this, QTime(hour, minute));
    if (!picked)
        return;
    save({{QStringLiteral("hour"), picked->hour()}, {QStringLiteral("minute"), picked->minute()}});
}

void AlarmCard::rebuild()
{
    m_rebuilding = true;
    m_switch->setChecked(m_record.enabled());
    const int hour = safeNumber([this] { return m_record.hour(); }, 8);
    const int minute = safeNumber([this] { return m_record.minute(); }, 0);
    // Zero-padded, e.g. hour 7 and minute 5 show as 07:05.
    m_time->setText(QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')));

    m_music->clear();
    m_music->addItem(L::of(this, QStringLiteral("alarm_all_songs")), QString());
    QString chosen;
    // A playlist id that cannot be read counts as none.
    try {
        chosen = m_record.playlistId();
    } catch (...) {
    }
    // Index 0 is all songs, and it stays selected when the chosen id is empty or matches no
    // playlist.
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
    m_switch->setText(L::of(this, QStringLiteral("alarm_sub")));
    // weekdays_short is a single comma-separated string; any chip beyond its names shows its day
    // number instead.
    const QStringList names = L::of(this, QStringLiteral("weekdays_short")).split(QLatin1Char(','));
    for (int i = 0; i < m_days.size(); ++i)
        m_days[i]->setText(i < names.size() ? names[i].trimmed() : QString::number(i + 1));
    // Rebuild refills the music list, whose first item has localized text.
    if (m_loaded)
        rebuild();
}
