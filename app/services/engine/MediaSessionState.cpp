/*
 * Keeps the latest media item, queue maker and playback state. Listeners get each value when they
 * subscribe and again on every later publication.
 */
#include "services/engine/MediaSessionState.h"

#include <QMetaMethod>

MediaSessionState::MediaSessionState(QObject* parent) : QObject(parent)
{}

QMetaObject::Connection MediaSessionState::listenMediaItem(
    QObject* context, std::function<void(const std::optional<MediaItem>&)> listener)
{
    // The listener is called at once with the current value, then connected, so it never misses
    // state published before it subscribed.
    listener(m_mediaItem);
    return connect(this, &MediaSessionState::mediaItemChanged, context, listener);
}

QMetaObject::Connection MediaSessionState::listenQueue(
    QObject* context, std::function<void(const QList<MediaItem>&)> listener)
{
    listener(queue());
    return connect(this, &MediaSessionState::queueChanged, context, listener);
}

QMetaObject::Connection MediaSessionState::listenPlaybackState(
    QObject* context, std::function<void(const PlaybackState&)> listener)
{
    listener(m_playbackState);
    return connect(this, &MediaSessionState::playbackStateChanged, context, listener);
}

void MediaSessionState::publishMediaItem(std::optional<MediaItem> item)
{
    m_mediaItem = std::move(item);
    Q_EMIT mediaItemChanged(m_mediaItem);
}

void MediaSessionState::publishQueue(std::function<QList<MediaItem>()> items)
{
    m_queue = std::move(items);
    // The queue is made only when a queueChanged listener exists; otherwise the maker waits until
    // queue() is called.
    if (isSignalConnected(QMetaMethod::fromSignal(&MediaSessionState::queueChanged)))
        Q_EMIT queueChanged(queue());
}

void MediaSessionState::publishPlaybackState(PlaybackState state)
{
    m_playbackState = std::move(state);
    Q_EMIT playbackStateChanged(m_playbackState);
}
