#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "models/library/Lyrics.h"
#include "models/library/Song.h"

class LyricsService;
class PlayerService;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Opens the lyrics card for the player's current song: the user picks up to five lines and
// saves them as a PNG card with the title, artist, cover and product name. Nothing without a
// current song.
QCoro::Task<> showLyricsCardDialog(QWidget* context, PlayerService* player, LyricsService* lyrics);

// The dialog's content (public for tests and the screen catalogue).
class LyricsCardDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLines = 5;
    static constexpr int maxWidth = 420;
    static constexpr int maxHeight = 720;

    LyricsCardDialog(Song song, PlayerService* player, LyricsService* lyrics, QWidget* context);

    // The lines to preselect: three from the current line's first occurrence (0 for plain lyrics
    // or before the second line), fewer at the end.
    static QList<int> preselection(
        const QStringList& texts, const std::optional<Lyrics>& lyrics, std::chrono::milliseconds position);
    // The non-empty trimmed texts of the lines.
    static QStringList lineTexts(const std::optional<Lyrics>& lyrics);

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const QStringList& texts() const { return m_texts; }
    QList<int> selected() const;
    const std::optional<QByteArray>& coverBytes() const { return m_coverBytes; }
    // Ticks or unticks line `index`; a sixth tick changes nothing.
    void toggle(int index);
    QWidget* cardArea() const { return m_card; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    QList<QAbstractButton*> lineRows() const { return m_rows; }

    // The card at its logical size, pixel ratio 1.
    QImage renderCard() const;
    // Saves through the save dialog; completes when done (tests await it).
    QCoro::Task<> save();

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    void build();
    void refreshButtons();

    Song m_song;
    QPointer<PlayerService> m_player;
    QPointer<LyricsService> m_lyricsService;
    QPointer<QWidget> m_context;
    bool m_loading = true;
    bool m_saving = false;
    QStringList m_texts;
    std::optional<QByteArray> m_coverBytes;
    QImage m_cover;
    QImage m_coverBlurred;
    QSet<int> m_selected;
    QVBoxLayout* m_layout;
    QWidget* m_card = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    QList<QAbstractButton*> m_rows;
    friend class LyricsCardArea;
};
