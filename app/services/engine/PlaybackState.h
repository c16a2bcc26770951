/*
 * Plain value types for what a media session publishes: the controls and system actions offered,
 * the processing state, whether it plays, a position with the time it was taken, the buffered
 * position, speed, queue place, and the shuffle and repeat modes.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <chrono>

enum class MediaControl { play, pause, stop, skipToPrevious, skipToNext };
enum class MediaAction { seek, seekForward, seekBackward };
enum class SessionProcessingState { idle, loading, buffering, ready, completed, error };
enum class SessionShuffleMode { none, all };
enum class SessionRepeatMode { none, one, all };

// The playback state a media session publishes.
struct PlaybackState {
    QList<MediaControl> controls;
    QList<MediaAction> systemActions;
    QList<int> compactActionIndices;
    SessionProcessingState processingState = SessionProcessingState::idle;
    bool playing = false;
    // The position is as of updateTime; nothing here moves it on.
    std::chrono::microseconds updatePosition{0};
    QDateTime updateTime;
    std::chrono::microseconds bufferedPosition{0};
    double speed = 1.0;
    int queueIndex = 0;
    SessionShuffleMode shuffleMode = SessionShuffleMode::none;
    SessionRepeatMode repeatMode = SessionRepeatMode::none;
};
