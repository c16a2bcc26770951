#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/library/Song.h"

class ChoiceChip;
class EqualizerService;
class LyricsService;
class PlayerService;
class QLabel;
class SheetRow;
class ToggleSwitch;

// The playback options sheet: speed, normalisation, song radio, lyrics card, song info and the
// audio output. Completes when the sheet closes and what its row started has finished.
QCoro::Task<> showPlaybackOptionsSheet(
    QWidget* context, PlayerService* player, EqualizerService* equalizer, LyricsService* lyrics);
// The equalizer sheet: one EqualizerPanel with its title.
QCoro::Task<> showEqualizerSheet(QWidget* context, EqualizerService* equalizer);
// The output-device dialog; completes when it closes. A failing switch leaves it open and the
// error goes to the application's error handler.
QCoro::Task<> pickAudioDevice(QWidget* context, EqualizerService* equalizer);

// The content of the playback options sheet, following the player's notifications. A row that
// closes the sheet records what it chose here, with the song current at the last rebuild.
class PlaybackOptionsSheet : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString action; // "radio", "lyricsCard", "editSong", "audioOutput"
        std::optional<Song> song;
    };

    static constexpr double speeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    // "0.5x", "1.0x", "2.0x": the shortest decimal form with at least one decimal.
    static QString chipLabel(double speed);
    // "1.00x", "1.05x".
    static QString speedText(double speed);

    PlaybackOptionsSheet(PlayerService* player, EqualizerService* equalizer, QWidget* context,
        std::shared_ptr<Choice> choice = std::make_shared<Choice>());

    QLabel* speedLabel() const { return m_speedValue; }
    const QList<ChoiceChip*>& speedChips() const { return m_chips; }
    SheetRow* normalizeRow() const { return m_normalize; }
    ToggleSwitch* normalizeSwitch() const { return m_normalizeSwitch; }
    SheetRow* radioRow() const { return m_radio; }
    SheetRow* lyricsCardRow() const { return m_lyricsCard; }
    SheetRow* editSongRow() const { return m_editSong; }
    SheetRow* audioOutputRow() const { return m_audioOutput; }

private:
    void refresh();
    void retranslate();
    void choose(const QString& action);

    QPointer<PlayerService> m_player;
    QPointer<EqualizerService> m_equalizer;
    std::shared_ptr<Choice> m_choice;
    std::optional<Song> m_song;
    QLabel* m_title;
    QLabel* m_speedTitle;
    QLabel* m_speedValue;
    QList<ChoiceChip*> m_chips;
    SheetRow* m_normalize;
    ToggleSwitch* m_normalizeSwitch;
    SheetRow* m_radio;
    SheetRow* m_lyricsCard;
    SheetRow* m_editSong;
    SheetRow* m_audioOutput;
};
