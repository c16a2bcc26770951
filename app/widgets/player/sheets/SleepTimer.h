#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class PlayerService;
class QLabel;
class SheetRow;

// The sleep timer's state as text: "When the song ends", the time left (0:07, 14:59, 1:30:00),
// or none when no timer runs or its end has passed.
std::optional<QString> sleepTimerLabel(const QObject* context, const PlayerService* player);
std::optional<QString> sleepTimerLabel(const QObject* context, const PlayerService* player, const QDateTime& now);
// The time-left part alone, for a span in milliseconds (none when negative).
std::optional<QString> sleepRemainingText(qint64 remainingMs);

// Opens the sleep timer's bottom sheet; completes when it closes.
QCoro::Task<> showSleepTimerSheet(QWidget* context, PlayerService* player);

// The sheet's content, following the player's notifications.
class SleepTimerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int minuteChoices[] = {5, 15, 30, 45, 60, 90};

    SleepTimerSheet(PlayerService* player, QWidget* context);

    QLabel* remainingLabel() const { return m_remaining; }
    const QList<SheetRow*>& minuteRows() const { return m_minutes; }
    SheetRow* endOfSongRow() const { return m_endOfSong; }
    SheetRow* offRow() const { return m_off; }

private:
    void refresh();
    void retranslate();

    QPointer<PlayerService> m_player;
    QLabel* m_title;
    QLabel* m_sub;
    QLabel* m_remaining;
    QList<SheetRow*> m_minutes;
    SheetRow* m_endOfSong;
    SheetRow* m_off;
};
