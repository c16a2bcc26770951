#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "services/engine/MediaItem.h"
#include "services/engine/PlaybackState.h"

// The media-session model: the current media item, the queue and the playback state. Each keeps
// its latest value, and a listener added through listen*() gets that value at once.
class MediaSessionState : public QObject {
    Q_OBJECT
public:
    explicit MediaSessionState(QObject* parent = nullptr);

    const std::optional<MediaItem>& mediaItem() const { return m_mediaItem; }
    // Made when asked for: a long queue's items cost more than its songs, and few ever look.
    QList<MediaItem> queue() const { return m_queue ? m_queue() : QList<MediaItem>(); }
    const PlaybackState& playbackState() const { return m_playbackState; }

    QMetaObject::Connection listenMediaItem(
        QObject* context, std::function<void(const std::optional<MediaItem>&)> listener);
    QMetaObject::Connection listenQueue(QObject* context, std::function<void(const QList<MediaItem>&)> listener);
    QMetaObject::Connection listenPlaybackState(QObject* context, std::function<void(const PlaybackState&)> listener);

    // The transport operations a session offers; a subclass provides the ones it supports.
    virtual QCoro::Task<> pause() { co_return; }
    virtual QCoro::Task<> seek(std::chrono::microseconds) { co_return; }
    virtual QCoro::Task<> skipToNext() { co_return; }
    virtual QCoro::Task<> skipToPrevious() { co_return; }
    virtual QCoro::Task<> skipToQueueItem(int) { co_return; }

Q_SIGNALS:
    void mediaItemChanged(const std::optional<MediaItem>& item);
    void queueChanged(const QList<MediaItem>& queue);
    void playbackStateChanged(const PlaybackState& state);

protected:
    void publishMediaItem(std::optional<MediaItem> item);
    // `items` makes the queue as it stands at the call; it is kept until the next publication.
    void publishQueue(std::function<QList<MediaItem>()> items);
    void publishPlaybackState(PlaybackState state);

private:
    std::optional<MediaItem> m_mediaItem;
    std::function<QList<MediaItem>()> m_queue;
    PlaybackState m_playbackState;
};
