#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "models/library/Song.h"

class PlayerService;

// Calls its builder only when the current song's id changes (two absent songs are equal), so
// position ticks, play/pause and volume changes never rebuild what it feeds.
class SongListener : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<void(const std::optional<Song>& song)>;

    // Calls the builder once at once with the current song.
    SongListener(PlayerService* player, Builder builder, QObject* parent);

    int builds() const { return m_builds; }

private:
    void check();

    QPointer<PlayerService> m_player;
    Builder m_builder;
    std::optional<QString> m_id;
    int m_builds = 0;
};
