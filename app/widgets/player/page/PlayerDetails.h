#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/library/Song.h"

class ElidedText;
class IconButton;
class PlaybackControls;
class PlayerService;
class QLabel;
class SeekSlider;
class ValueSlider;

// The player screen's details: title and artist with add-to-playlist and like, the seek slider
// with both times, the transport row and the volume row. Updated in place by its screen.
class PlayerDetails : public QWidget {
    Q_OBJECT
public:
    explicit PlayerDetails(PlayerService* player, QWidget* parent = nullptr);

    void show(const std::optional<Song>& song, bool liked);
    // The seek line and the times, as the player has them now.
    void showPosition();

    ElidedText* titleLabel() const { return m_title; }
    ElidedText* artistLabel() const { return m_artist; }
    IconButton* likeButton() const { return m_like; }
    IconButton* addButton() const { return m_add; }
    SeekSlider* seekSlider() const { return m_seek; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* totalLabel() const { return m_total; }
    PlaybackControls* controls() const { return m_controls; }
    ValueSlider* volumeSlider() const { return m_volume; }

Q_SIGNALS:
    void likePressed();
    void addPressed();

private:
    QPointer<PlayerService> m_player;
    ElidedText* m_title;
    ElidedText* m_artist;
    IconButton* m_add;
    IconButton* m_like;
    SeekSlider* m_seek;
    QLabel* m_elapsed;
    QLabel* m_total;
    PlaybackControls* m_controls;
    ValueSlider* m_volume;
};
