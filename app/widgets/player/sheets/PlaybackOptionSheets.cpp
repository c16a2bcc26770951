/*
 * Builds the playback options sheet and carries out what the user picks there. The sheet shows
 * speed chips, a normalize switch and four rows. The speed and normalize controls act on
 * PlayerService at once, while each row writes its action and the current song into a shared
 * Choice and closes the sheet. showPlaybackOptionsSheet waits for the close, then reads Choice and
 * opens the device dialog, song radio, lyrics card or song editor, checking the page guard and the
 * service pointers after each wait. DeviceDialog lists EqualizerService's output devices and
 * closes once a switch completes.
 */
#include "widgets/player/sheets/PlaybackOptionSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/media/LyricsService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/SongInfoEditor.h"
#include "widgets/player/sheets/EqualizerPanel.h"
#include "widgets/player/lyrics/LyricsCard.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"

namespace {

// Action names that a closing row stores in Choice and that showPlaybackOptionsSheet compares
// after the sheet closes.
const QString actionRadio = QStringLiteral("radio");
const QString actionLyricsCard = QStringLiteral("lyricsCard");
const QString actionEditSong = QStringLiteral("editSong");
const QString actionAudioOutput = QStringLiteral("audioOutput");

// The output-device dialog's content on its own fill.
class DeviceDialog : public QWidget {
public:
    // The device list and the checked row are read once here; the dialog does not follow later
    // changes to either.
    DeviceDialog(EqualizerService* equalizer, QWidget* context) : m_equalizer(equalizer)
    {
        setObjectName(QStringLiteral("audioOutputDialog"));
        setFixedWidth(PlayerStyle::deviceDialogWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, PlayerStyle::sheetPadding, 0, PlayerStyle::smallGap);
        layout->setSpacing(0);
        QLabel* title =
            Kit::label(L::of(context, Texts::audio_output), PlayerStyle::sheetTitlePx, Qt::white, 600, this);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setContentsMargins(PlayerStyle::sheetPadding + 4, 0, PlayerStyle::sheetPadding, 8);
        layout->addWidget(title);
        const std::optional<AudioDevice> current = equalizer->audioDevice();
        const QList<AudioDevice> devices = equalizer->audioDevices();
        for (int i = 0; i < devices.size(); ++i) {
            const AudioDevice device = devices[i];
            // A device shows its description, or its name when the description is empty. The
            // current device is matched by name.
            auto* row = new SheetRow(device.description.isEmpty() ? device.name : device.description, this);
            row->setObjectName(QStringLiteral("device_") + QString::number(i));
            row->setDense(true);
            row->setRadio(true, current && current->name == device.name);
            // device is captured by value, so each row switches to its own device.
            connect(row, &QAbstractButton::clicked, this, [this, device] { Guard::start(pick(device)); });
            layout->addWidget(row);
        }
    }

protected:
    // Fills the whole rect with deviceDialogFill, rounded at KitStyle::dialogRadius, antialiased
    // and without an outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(PlayerStyle::deviceDialogFill));
        p.drawRoundedRect(rect(), KitStyle::dialogRadius, KitStyle::dialogRadius);
    }

private:
    QCoro::Task<> pick(AudioDevice device)
    {
        // Both the dialog and the service may be destroyed while the switch is awaited, so the
        // QPointer copies are checked before and after it.
        QPointer<DeviceDialog> self(this);
        QPointer<EqualizerService> equalizer = m_equalizer;
        if (!equalizer)
            co_return;
        // The dialog closes with true only after setAudioDevice completes, and only if the dialog
        // still exists.
        auto switching = equalizer->setAudioDevice(device);
        co_await std::move(switching);
        if (self)
            Overlays::close(self, true);
    }

    QPointer<EqualizerService> m_equalizer;
};

} // namespace

QString PlaybackOptionsSheet::chipLabel(double speed)
{
    // QString::number drops trailing zeros, so 1 becomes "1" and gets ".0" added ("1.0x"), while
    // 1.25 stays "1.25x".
    QString text = QString::number(speed);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QStringLiteral("x");
}

QString PlaybackOptionsSheet::speedText(double speed)
{
    // Always two decimals: 1 reads "1.00x" and 1.5 reads "1.50x".
    return QString::number(speed, 'f', 2) + QStringLiteral("x");
}

PlaybackOptionsSheet::PlaybackOptionsSheet(
    PlayerService* player, EqualizerService* equalizer, QWidget* context, std::shared_ptr<Choice> choice)
    : m_player(player), m_equalizer(equalizer), m_choice(std::move(choice))
{
    setObjectName(QStringLiteral("playbackOptionsSheet"));
    // The accent comes from context, the widget the sheet opens over.
    const QColor accent = Kit::accent(context);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, PlayerStyle::smallGap);
    layout->setSpacing(0);

    m_title = Kit::label(QString(), PlayerStyle::sheetTitlePx, Qt::white, 600, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setContentsMargins(PlayerStyle::sheetPadding, 0, PlayerStyle::sheetPadding, 12);
    layout->addWidget(m_title);

    auto* speedRow = new QHBoxLayout;
    speedRow->setContentsMargins(PlayerStyle::sheetPadding, 0, PlayerStyle::sheetPadding, 10);
    speedRow->setSpacing(12);
    auto* speedIcon = new QLabel(this);
    speedIcon->setPixmap(Icons::pixmap(Icons::speed, 22, Qt::white, devicePixelRatioF()));
    speedRow->addWidget(speedIcon);
    m_speedTitle = Kit::label(QString(), PlayerStyle::rowTitlePx, Qt::white, 500, this);
    m_speedTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    speedRow->addWidget(m_speedTitle, 1);
    m_speedValue = Kit::label(QString(), PlayerStyle::rowTitlePx, accent, 600, this);
    m_speedValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_speedValue->setObjectName(QStringLiteral("speedValue"));
    speedRow->addWidget(m_speedValue);
    layout->addLayout(speedRow);

    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, PlayerStyle::chipSpacing, true);
    flow->setContentsMargins(PlayerStyle::sheetPadding, 0, PlayerStyle::sheetPadding, PlayerStyle::smallGap);
    // Chip i belongs to speeds[i]; refresh relies on this order to mark the selected chip.
    for (double speed : speeds) {
        auto* chip = new ChoiceChip(chipLabel(speed), chips);
        chip->setObjectName(QStringLiteral("speed_") + chipLabel(speed));
        // A click only asks the player for the new speed. The chip's selection changes when the
        // player's changed signal runs refresh.
        connect(chip, &QAbstractButton::clicked, this, [this, speed] {
            if (m_player)
                Guard::start(m_player->setSpeed(speed));
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addWidget(chips);

    m_normalize = new SheetRow(QString(), this);
    m_normalize->setObjectName(QStringLiteral("normalizeRow"));
    m_normalizeSwitch = new ToggleSwitch;
    m_normalizeSwitch->setObjectName(QStringLiteral("normalizeSwitch"));
    m_normalize->setTrailing(m_normalizeSwitch);
    // Toggling the switch, by hand or through a row click, asks the player to change normalize.
    // refresh sets the switch back with its signals blocked.
    connect(m_normalizeSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_player)
            Guard::start(m_player->setNormalize(on));
    });
    // Clicking anywhere on the row flips the switch, which then sends the change through the
    // toggled handler above.
    connect(m_normalize, &QAbstractButton::clicked, m_normalizeSwitch, &QAbstractButton::toggle);
    layout->addWidget(m_normalize);

    auto* line = PlayerParts::divider(this);
    layout->addSpacing(6);
    layout->addWidget(line);
    layout->addSpacing(6);

    // Each closing row calls choose with its action, which fills Choice and closes the sheet. The
    // row titles come from retranslate.
    const auto closingRow = [this, layout](const QString& name, const QString& icon, const QString& action) {
        auto* row = new SheetRow(QString(), this);
        row->setObjectName(name);
        row->setIcon(icon);
        connect(row, &QAbstractButton::clicked, this, [this, action] { choose(action); });
        layout->addWidget(row);
        return row;
    };
    m_radio = closingRow(QStringLiteral("songRadioRow"), Icons::radio, actionRadio);
    m_lyricsCard = closingRow(QStringLiteral("lyricsCardRow"), Icons::lyrics, actionLyricsCard);
    m_editSong = closingRow(QStringLiteral("editSongRow"), Icons::edit, actionEditSong);
    m_audioOutput = closingRow(QStringLiteral("audioOutputRow"), Icons::headphones, actionAudioOutput);
    layout->addSpacing(PlayerStyle::smallGap);

    // Both services' changed signals rerun refresh, so speed, normalize, the song-dependent rows
    // and the device row follow them while the sheet is open.
    if (player)
        connect(player, &PlayerService::changed, this, &PlaybackOptionsSheet::refresh);
    if (equalizer)
        connect(equalizer, &EqualizerService::changed, this, &PlaybackOptionsSheet::refresh);
    // All texts are set in retranslate, which ends with a refresh.
    LocaleBinding::attach(this, [this] { retranslate(); });
}

void PlaybackOptionsSheet::retranslate()
{
    PlainText::set(m_title, L::of(this, Texts::playback_options));
    PlainText::set(m_speedTitle, L::of(this, Texts::playback_speed));
    m_normalize->setTitle(L::of(this, Texts::normalize));
    m_normalize->setSubtitle(L::of(this, Texts::normalize_sub));
    m_radio->setTitle(L::of(this, Texts::song_radio));
    m_radio->setSubtitle(L::of(this, Texts::song_radio_sub));
    m_lyricsCard->setTitle(L::of(this, Texts::lyrics_card));
    m_editSong->setTitle(L::of(this, Texts::edit_song_info));
    m_audioOutput->setTitle(L::of(this, Texts::audio_output));
    refresh();
}

void PlaybackOptionsSheet::refresh()
{
    // Without a player, the controls keep whatever they last showed.
    if (!m_player)
        return;
    const double speed = m_player->speed();
    PlainText::set(m_speedValue, speedText(speed));
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(std::abs(speed - speeds[i]) < 0.01);
    m_normalize->setVisible(m_player->normalizeSupported());
    {
        const QSignalBlocker block(m_normalizeSwitch);
        // Blocking keeps setChecked from firing toggled, which would send setNormalize back to the
        // player.
        m_normalizeSwitch->setChecked(m_player->normalize());
    }
    // m_song is kept for choose. Radio and the lyrics card need a song; song editing also needs it
    // to be local.
    m_song = m_player->currentSong();
    m_radio->setVisible(m_song.has_value());
    m_lyricsCard->setVisible(m_song.has_value());
    m_editSong->setVisible(m_song && !m_song->isRemote());
    const QList<AudioDevice> devices = m_equalizer ? m_equalizer->audioDevices() : QList<AudioDevice>();
    // The output row shows only when there is more than one device to choose from.
    m_audioOutput->setVisible(devices.size() > 1);
    const std::optional<AudioDevice> device = m_equalizer ? m_equalizer->audioDevice() : std::nullopt;
    m_audioOutput->setSubtitle(device ? device->description : QString());
    // Keep the two-line height even when the description is empty ("auto").
    if (m_audioOutput->subtitle().isEmpty())
        m_audioOutput->setFixedHeight(PlayerStyle::rowTallHeight);
}

void PlaybackOptionsSheet::choose(const QString& action)
{
    // Choice is shared with showPlaybackOptionsSheet, which reads it after the close. It is filled
    // before Overlays::close, so the values are in place when that wait ends.
    m_choice->action = action;
    m_choice->song = m_song;
    Overlays::close(this, action);
}

QCoro::Task<> showPlaybackOptionsSheet(
    QWidget* context, PlayerService* player, EqualizerService* equalizer, LyricsService* lyrics)
{
    // The sheet and any later dialog are awaited, so guard and the QPointers show afterwards
    // whether the page and services still exist.
    PageGuard guard(context);
    QPointer<PlayerService> playerRef(player);
    QPointer<EqualizerService> equalizerRef(equalizer);
    QPointer<LyricsService> lyricsRef(lyrics);
    // Choice outlives the sheet's widgets because this coroutine holds its own reference.
    auto choice = std::make_shared<PlaybackOptionsSheet::Choice>();
    auto* content = new PlaybackOptionsSheet(player, equalizer, context, choice);
    Completion closed = Overlays::sheet(context, PlayerParts::scrolling(content));
    const QVariant result = co_await closed;
    // Dismissing the sheet, or closing it without picking a row, ends here.
    if (Overlays::dismissed(result) || choice->action.isEmpty())
        co_return;
    // The audio output action needs no song, so it is handled before the song check.
    if (choice->action == actionAudioOutput) {
        if (guard && equalizerRef) {
            auto picking = pickAudioDevice(context, equalizerRef);
            co_await std::move(picking);
        }
        co_return;
    }
    if (!choice->song)
        co_return;
    // The song is copied out of Choice before any further wait.
    const Song song = *choice->song;
    if (choice->action == actionRadio) {
        // Radio needs only the player to still exist, not the page.
        if (playerRef) {
            auto radio = playerRef->startRadio(song);
            co_await std::move(radio);
        }
    } else if (choice->action == actionLyricsCard) {
        if (guard && playerRef) {
            auto card = showLyricsCardDialog(context, playerRef, lyricsRef);
            co_await std::move(card);
        }
    } else if (choice->action == actionEditSong) {
        if (!guard)
            co_return;
        // The editor takes a LocalSong built from the song's id, title, artist, album and stream
        // URL.
        const LocalSong local{song.id, song.title, song.artist, song.album, song.streamUrl};
        auto editing = showEditSongDialog(context, local);
        const bool saved = co_await std::move(editing);
        // The confirmation shows only after a save, and only if the page still exists once the
        // editor closes.
        if (saved && guard)
            MessageBar::show(context, L::of(context, Texts::song_info_saved));
    }
}

QCoro::Task<> showEqualizerSheet(QWidget* context, EqualizerService* equalizer)
{
    // The panel is created with showTitle, so the sheet carries its icon and title. The content
    // has no parent and is handed to Overlays::sheet.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("equalizerSheet"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->addWidget(new EqualizerPanel(equalizer, true, content));
    Completion closed = Overlays::sheet(context, content);
    // The coroutine ends when the sheet closes.
    co_await closed;
}

QCoro::Task<> pickAudioDevice(QWidget* context, EqualizerService* equalizer)
{
    // The coroutine ends when the dialog closes, either after a device switch or on dismissal.
    Completion closed = Overlays::dialog(context, new DeviceDialog(equalizer, context));
    co_await closed;
}
