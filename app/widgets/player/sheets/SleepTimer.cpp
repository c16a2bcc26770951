/*
 * Turns the sleep timer's state into text and builds the sheet that sets it. The label functions
 * check the player's end-of-song flag first; otherwise they format the time left until sleepEndsAt
 * with sleepRemainingText. The sheet has one radio row per minute choice, an end-of-song row and a
 * red off row. Each row calls the player, then closes the sheet. On each player notification the
 * sheet re-reads the time left, marks the end-of-song row and shows the off row only while a timer
 * is set.
 */
#include "widgets/player/sheets/SleepTimer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <chrono>

#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"

// Truncates to whole seconds; under an hour the format is m:ss, from an hour on it is h:mm:ss.
// Example: 5,399,999 ms gives 5399 s and 89 min, so "1:29:59"; 59,000 ms gives "0:59"; 0 ms gives
// "0:00".
std::optional<QString> sleepRemainingText(qint64 remainingMs)
{
    if (remainingMs < 0)
        return std::nullopt;
    const qint64 totalSeconds = remainingMs / 1000;
    const qint64 minutes = totalSeconds / 60;
    const QString seconds = QStringLiteral("%1").arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(":") + seconds;
    return QString::number(minutes / 60) + QStringLiteral(":")
        + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) + QStringLiteral(":") + seconds;
}

std::optional<QString> sleepTimerLabel(const QObject* context, const PlayerService* player, const QDateTime& now)
{
    if (!player)
        return std::nullopt;
    // A pending end-of-song stop wins over any set end time.
    if (player->sleepAtEndOfSong())
        return L::of(context, Texts::sleep_end_of_song);
    const std::optional<QDateTime> ends = player->sleepEndsAt();
    if (!ends)
        return std::nullopt;
    // A negative span means the end has passed, which yields none.
    return sleepRemainingText(now.msecsTo(*ends));
}

std::optional<QString> sleepTimerLabel(const QObject* context, const PlayerService* player)
{
    // Measured against the current local time.
    return sleepTimerLabel(context, player, QDateTime::currentDateTime());
}

SleepTimerSheet::SleepTimerSheet(PlayerService* player, QWidget* context) : m_player(player)
{
    setObjectName(QStringLiteral("sleepTimerSheet"));
    // The accent is taken from the context, since the sheet has no parent yet.
    const QColor accent = Kit::accent(context);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, PlayerStyle::smallGap);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(PlayerStyle::sheetPadding, 0, PlayerStyle::sheetPadding, 4);
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(PlayerStyle::iconMoonFilled, 22, accent, devicePixelRatioF()));
    header->addWidget(icon);
    m_title = Kit::label(QString(), PlayerStyle::sheetTitlePx, Qt::white, 600, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    m_remaining = Kit::label(QString(), PlayerStyle::rowTitlePx, accent, 600, this);
    m_remaining->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_remaining->setObjectName(QStringLiteral("sleepRemaining"));
    header->addWidget(m_remaining);
    layout->addLayout(header);

    m_sub = Kit::label(QString(), 13, QColor::fromRgba(PlayerStyle::secondaryText), 400, this);
    m_sub->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sub->setWordWrap(true);
    m_sub->setContentsMargins(PlayerStyle::sheetPadding, 0, PlayerStyle::sheetPadding, 8);
    layout->addWidget(m_sub);

    // Each row acts first and closes the sheet after.
    const auto addRow = [this, layout](SheetRow* row, std::function<void(PlayerService*)> action) {
        row->setDense(true);
        connect(row, &QAbstractButton::clicked, this, [this, action] {
            if (m_player)
                action(m_player);
            Overlays::close(this, true);
        });
        layout->addWidget(row);
    };
    for (int minutes : minuteChoices) {
        auto* row = new SheetRow(QString(), this);
        row->setObjectName(QStringLiteral("sleep_") + QString::number(minutes));
        // Minute rows are shown as unselected radios, and refresh never marks any of them.
        row->setRadio(true, false);
        // The minutes are kept as a property so retranslate can fill the "n" placeholder of the
        // title.
        row->setProperty("minutes", minutes);
        addRow(row, [minutes](PlayerService* p) { p->setSleepTimer(std::chrono::minutes(minutes)); });
        m_minutes.append(row);
    }
    m_endOfSong = new SheetRow(QString(), this);
    m_endOfSong->setObjectName(QStringLiteral("sleepEndOfSong"));
    addRow(m_endOfSong, [](PlayerService* p) { p->setSleepAtEndOfSong(); });
    m_off = new SheetRow(QString(), this);
    m_off->setObjectName(QStringLiteral("sleepOff"));
    m_off->setIcon(Icons::close);
    m_off->setColor(QColor::fromRgba(PlayerStyle::danger));
    addRow(m_off, [](PlayerService* p) { p->cancelSleepTimer(); });

    if (player)
        connect(player, &PlayerService::changed, this, &SleepTimerSheet::refresh);
    LocaleBinding::attach(this, [this] { retranslate(); });
}

void SleepTimerSheet::retranslate()
{
    PlainText::set(m_title, L::of(this, Texts::sleep_timer));
    PlainText::set(m_sub, L::of(this, Texts::sleep_timer_sub));
    for (SheetRow* row : m_minutes)
        row->setTitle(L::of(this, Texts::n_minutes, {{QStringLiteral("n"), row->property("minutes").toString()}}));
    m_endOfSong->setTitle(L::of(this, Texts::sleep_end_of_song));
    m_off->setTitle(L::of(this, Texts::sleep_off));
    refresh();
}

void SleepTimerSheet::refresh()
{
    if (!m_player)
        return;
    // The time left is recomputed only on player notifications, since this sheet has no clock of
    // its own.
    const std::optional<QString> label = sleepTimerLabel(this, m_player);
    PlainText::set(m_remaining, label.value_or(QString()));
    m_remaining->setVisible(label.has_value());
    m_endOfSong->setRadio(true, m_player->sleepAtEndOfSong());
    // The off row is shown only while a timed or end-of-song stop is set.
    m_off->setVisible(m_player->sleepEndsAt().has_value() || m_player->sleepAtEndOfSong());
}

QCoro::Task<> showSleepTimerSheet(QWidget* context, PlayerService* player)
{
    Completion closed = Overlays::sheet(context, new SleepTimerSheet(player, context));
    co_await closed;
}
