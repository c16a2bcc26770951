#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "models/settings/PlayRepeat.h"
#include "models/library/Song.h"
#include "services/engine/AudioPlayer.h"
#include "services/common/Completion.h"
#include "services/common/SerialChain.h"
#include "services/engine/MediaSessionState.h"
#include "services/playback/PlayerError.h"

// The one object that talks to the audio player: it owns the queue, runs every queue and
// playlist change through one serial chain of commands, publishes what plays and passes on the
// player's feeds and its sound settings to the rest of the program.
class SongAudioHandler : public MediaSessionState {
    Q_OBJECT
public:
    explicit SongAudioHandler(std::unique_ptr<AudioPlayer> player);
    ~SongAudioHandler() override;

    // The engine itself, for the tests that watch it; the program goes through the handler.
    AudioPlayer* player() const { return m_player.get(); }

    // Queue and transport. A command's failure never reaches the caller: it shows in error().
    // An index names the entry standing there at the call: a command that runs after other
    // edits acts on that entry, wherever it stands by then.
    QCoro::Task<> load(QList<Song> songs, int index);
    QCoro::Task<> skipToQueueItem(int index) override;
    QCoro::Task<> skipToNext() override;
    QCoro::Task<> skipToPrevious() override;
    QCoro::Task<> togglePlay();
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(std::chrono::microseconds position) override;
    QCoro::Task<> addToQueue(QList<Song> songs);
    QCoro::Task<> playNext(QList<Song> songs);
    QCoro::Task<> move(int from, int to);
    QCoro::Task<> removeAt(int index);
    QCoro::Task<> clearUpcoming();
    QCoro::Task<> setShuffle(bool on);
    QCoro::Task<> setRepeat(PlayRepeat repeat);

    // Volume and speed; none of them is queued.
    void setVolume(double volume);
    void setSleepFade(double factor);
    void setNormalizeFactor(double factor);
    QCoro::Task<> setPlaybackSpeed(double speed);

    // The sound and its output, as the equalizer sets them; none of them is queued, and each
    // fails as the player does.
    QCoro::Task<> setEqualizer(bool enabled, QList<double> gains) { return m_player->setEqualizer(enabled, gains); }
    QCoro::Task<> setGapless(bool on) { return m_player->setGapless(on); }
    std::optional<AudioDevice> audioDevice() const { return m_player->audioDevice(); }
    QList<AudioDevice> audioDevices() const { return m_player->audioDevices(); }
    QCoro::Task<> setAudioDevice(const AudioDevice& device) { return m_player->setAudioDevice(device); }

    // A copy of the whole queue; for one entry or the length, songAt and queueLength cost nothing.
    QList<Song> songs() const;
    int queueLength() const { return int(m_queue.size()); }
    std::optional<Song> songAt(int index) const;
    // The place of the first entry with this id, or -1.
    int indexOfId(const QString& id) const;
    int currentIndex() const { return m_index; }
    std::chrono::microseconds livePosition() const { return m_player->position(); }
    bool shuffle() const { return m_shuffle; }
    PlayRepeat repeat() const { return m_repeat; }
    int queueVersion() const { return m_queueVersion; }
    const std::optional<PlayerError>& error() const { return m_error; }
    // The error as it is shown.
    std::optional<QString> errorText() const { return m_error ? std::optional(m_error->text()) : std::nullopt; }
    void clearError();

    std::chrono::milliseconds crossfade() const { return m_crossfade; }
    void setCrossfade(std::chrono::milliseconds fade) { m_crossfade = fade; }
    bool sleepAtEnd() const { return m_sleepAtEnd; }
    // Pauses at the end of the current song (a little before it when a position comes that
    // close), without moving on to the next one.
    void setSleepAtEnd(bool on);
    void setOnSleepEnd(std::function<void()> callback) { m_onSleepEnd = std::move(callback); }

    QCoro::Task<> dispose();

    // The one rule of what can be played: an http or https address, or a local file given by its
    // absolute path that exists now.
    static bool isPlayable(const Song& song);
    static MediaItem toMediaItem(const Song& song);

Q_SIGNALS:
    void queueVersionChanged(int version);
    void errorChanged();
    void volumeChanges(double volume);
    // The player's own feeds, passed on as they come.
    void playingChanged(bool playing);
    void positionChanged(std::chrono::microseconds position);
    void durationChanged(std::optional<std::chrono::microseconds> duration);

private:
    using SongRef = std::shared_ptr<const Song>;
    using Command = std::function<QCoro::Task<>()>;

    // Why a refused player call is dropped: only a closed player refuses one.
    static constexpr const char* onlyClosedRefuses = "only a closed player refuses";
    // One engine for the process: shuffles need nothing from an owner but fresh numbers.
    static std::mt19937& randomEngine();

    static QList<SongRef> refsOf(const QList<Song>& songs);
    static QList<SongRef> playableOf(const QList<SongRef>& songs);
    // The playable entries of a list to load and their sources.
    struct LoadPlan {
        QList<SongRef> playable;
        QList<AudioSource> sources;
    };
    static LoadPlan planLoad(const QList<SongRef>& list);
    static std::optional<AudioSource> sourceOf(const Song& song);

    // `step` names the command in its failure ("insert: ").
    QCoro::Task<> enqueueCommand(PlayerErrorKind step, Command command);
    static QCoro::Task<> runCommand(
        QPointer<SongAudioHandler> self, PlayerErrorKind step, Command command, Completion done);
    QCoro::Task<> load(QList<SongRef> list, int start, bool autoplay = true,
        std::chrono::microseconds position = std::chrono::microseconds(0));
    QCoro::Task<> loadCommand(
        QList<SongRef> list, int start, bool autoplay, std::chrono::microseconds position, int pauses);
    // Plays entry `index` from `from`.
    QCoro::Task<> playIndex(int index, SongRef entry = nullptr, std::chrono::microseconds from = {});
    QCoro::Task<> playIndexCommand(int index, int pauses, SongRef entry, std::chrono::microseconds from);
    QCoro::Task<> stopAtEndCommand();
    QCoro::Task<> restartCommand();
    QCoro::Task<> insert(int at, QList<Song> songs);
    QCoro::Task<> insertCommand(int at, QList<SongRef> songs);
    QCoro::Task<> moveCommand(int from, int to, SongRef entry);
    QCoro::Task<> removeCommand(int index, SongRef entry);
    QCoro::Task<> clearUpcomingCommand();
    // Where the entry stands now, or `index` when no entry is given; -1 once it is gone.
    int placeOf(const SongRef& entry, int index) const;
    void startPlaying();
    QCoro::Task<> pausePlayer();
    void sleepNow();
    void holdAtEnd(bool on);
    void moveOnFromEnd();
    void onPlaybackFailed(PlaybackFailure failure, const QString& text, std::optional<int> index);
    // A load of entry `index` failed in `step`: a failure of the source itself is passed over
    // when playing was asked for (`advance`); any other is said and nothing more.
    void loadFailed(PlayerErrorKind step, std::exception_ptr failure, int index, bool advance);
    // The one rule for an entry that cannot be played: it is said once, with the step that
    // failed, and the advance passes it over: on to the entry after it, or, after the last,
    // nowhere: it stays current and nothing plays. Never around to the start of the queue.
    void passOver(PlayerErrorKind step, const QString& text, int failed);
    void scheduleAutoAdvance();
    void onAutoAdvance();
    void onPosition(std::chrono::microseconds position);
    void onPlaybackEvent(ProcessingState state, std::optional<int> index);
    void applyVolume();
    void publishModes();
    void queueChanged();
    void publishState();
    void reportError(PlayerErrorKind kind, const QString& detail);

    std::unique_ptr<AudioPlayer> m_player;
    QList<SongRef> m_queue;
    int m_index = 0;
    bool m_disposed = false;
    std::optional<QList<SongRef>> m_unshuffled;
    bool m_shuffle = false;
    PlayRepeat m_repeat = PlayRepeat::all;
    int m_queueVersion = 0;
    std::optional<PlayerError> m_error;
    double m_userVolume = 1.0;
    double m_fadeFactor = 1.0;
    double m_sleepFactor = 1.0;
    std::chrono::milliseconds m_crossfade{0};
    bool m_sleepAtEnd = false;
    bool m_holding = false; // the player is told to stay at the end of the current entry
    // Pauses asked for so far: a command started before the latest one does not start playing.
    int m_pauses = 0;
    std::function<void()> m_onSleepEnd;
    SerialChain m_commands;
    QTimer m_advanceTimer;
    double m_normFactor = 1.0;
    double m_speed = 1.0;
};
