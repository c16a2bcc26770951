// The handler: its playable songs and sources, the serial chain its commands run on, what it
// publishes and its end. Loading, the queue and the output have files of their own.
#include "services/playback/SongAudioHandler.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <random>

#include "services/common/ErrorText.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/FileNames.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {
bool isFileAddress(const QString& address)
{
    // Any text without a scheme separator is taken as a file path, whatever its form.
    return !address.contains(QStringLiteral("://"));
}
} // namespace

SongAudioHandler::SongAudioHandler(std::unique_ptr<AudioPlayer> player) : m_player(std::move(player))
{
    // Single shot: each scheduled advance fires onAutoAdvance once, after the delay.
    m_advanceTimer.setSingleShot(true);
    connect(&m_advanceTimer, &QTimer::timeout, this, &SongAudioHandler::onAutoAdvance);
    connect(m_player.get(), &AudioPlayer::positionChanged, this, &SongAudioHandler::onPosition);
    // Any change of playing republishes the session state, so its play or pause control follows
    // the player.
    connect(m_player.get(), &AudioPlayer::playingChanged, this, [this](bool) { publishState(); });
    connect(m_player.get(), &AudioPlayer::playbackEventChanged, this, &SongAudioHandler::onPlaybackEvent);
    connect(m_player.get(), &AudioPlayer::playbackFailed, this, &SongAudioHandler::onPlaybackFailed);
    // The song plays on without the equalizer; the user is told why it does nothing.
    connect(m_player.get(), &AudioPlayer::filterRefused, this,
        [this](const QString& text) { reportError(PlayerErrorKind::equalizer, text); });
    // After the handler's own reading of them, as the rest of the program reads them.
    connect(m_player.get(), &AudioPlayer::playingChanged, this, &SongAudioHandler::playingChanged);
    connect(m_player.get(), &AudioPlayer::positionChanged, this, &SongAudioHandler::positionChanged);
    connect(m_player.get(), &AudioPlayer::durationChanged, this, &SongAudioHandler::durationChanged);
}

SongAudioHandler::~SongAudioHandler() = default;

std::mt19937& SongAudioHandler::randomEngine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

bool SongAudioHandler::isPlayable(const Song& song)
{
    // A path must be absolute and exist at the moment of the check; a relative path is refused
    // even if the file is there.
    if (isFileAddress(song.streamUrl))
        return QFileInfo(song.streamUrl).isAbsolute() && FileNames::exists(song.streamUrl);
    // Of the addresses with a scheme only http and https reach the engine.
    return AudioSource::url(song.streamUrl, {}).has_value();
}

MediaItem SongAudioHandler::toMediaItem(const Song& song)
{
    MediaItem item;
    item.id = song.id;
    item.title = song.title;
    item.album = song.album;
    item.artist = song.artist;
    // A song without a positive length leaves the duration unset rather than zero.
    if (song.duration > 0)
        item.duration = milliseconds(song.duration);
    // Local files offer their own path as art address; streams get none.
    if (isFileAddress(song.streamUrl))
        item.artUri = QUrl::fromLocalFile(song.streamUrl);
    item.playable = true;
    return item;
}

std::optional<AudioSource> SongAudioHandler::sourceOf(const Song& song)
{
    if (isFileAddress(song.streamUrl))
        return AudioSource::file(song.streamUrl, toMediaItem(song));
    return AudioSource::url(song.streamUrl, toMediaItem(song));
}

QList<SongAudioHandler::SongRef> SongAudioHandler::refsOf(const QList<Song>& songs)
{
    QList<SongRef> refs;
    refs.reserve(songs.size());
    for (const auto& s : songs)
        refs.append(std::make_shared<const Song>(s));
    return refs;
}

QList<SongAudioHandler::SongRef> SongAudioHandler::playableOf(const QList<SongRef>& songs)
{
    QList<SongRef> out;
    for (const auto& s : songs)
        if (isPlayable(*s))
            out.append(s);
    return out;
}

std::optional<Song> SongAudioHandler::songAt(int index) const
{
    if (index < 0 || index >= m_queue.size())
        return std::nullopt;
    return *m_queue.at(index);
}

int SongAudioHandler::indexOfId(const QString& id) const
{
    const auto found = std::find_if(m_queue.begin(), m_queue.end(), [&](const SongRef& s) { return s->id == id; });
    return found == m_queue.end() ? -1 : int(found - m_queue.begin());
}

SongAudioHandler::LoadPlan SongAudioHandler::planLoad(const QList<SongRef>& list)
{
    LoadPlan plan;
    plan.playable = playableOf(list);
    plan.sources.reserve(plan.playable.size());
    // sources stays parallel to playable, one source per entry in the same order, so an index into
    // one names the same song in the other.
    for (const auto& s : std::as_const(plan.playable))
        plan.sources.append(*sourceOf(*s));
    return plan;
}

QList<Song> SongAudioHandler::songs() const
{
    QList<Song> out;
    out.reserve(m_queue.size());
    for (const auto& s : m_queue)
        out.append(*s);
    return out;
}

// --- the serial chain ---

QCoro::Task<> SongAudioHandler::enqueueCommand(PlayerErrorKind step, Command command)
{
    // The chain runs on by itself; the caller resumes once its command has run, before the next
    // command starts.
    const Completion done;
    // The task starts on the chain at once; the handler is held through a QPointer, so a command
    // whose turn comes after the handler is gone does nothing.
    Guard::start(m_commands.run([self = QPointer<SongAudioHandler>(this), step, command = std::move(command), done] {
        return runCommand(self, step, command, done);
    }));
    // The caller waits only until its own command has run or failed, not until the chain is empty.
    co_await done;
}

QCoro::Task<> SongAudioHandler::runCommand(
    QPointer<SongAudioHandler> self, PlayerErrorKind step, Command command, Completion done)
{
    if (self) {
        try {
            auto running = command();
            co_await std::move(running);
        } catch (...) {
            if (self)
                self->reportError(step, describeError(std::current_exception()));
        }
    }
    // Resolved after success, after a caught failure and when the handler is gone, so the awaiting
    // caller is released in each case.
    done.resolve();
}

// --- entries that cannot be played ---

void SongAudioHandler::loadFailed(PlayerErrorKind step, std::exception_ptr failure, int index, bool advance)
{
    bool ofSource = false;
    try {
        // Rethrown only to tell a source failure from any other.
        std::rethrow_exception(failure);
    } catch (const AudioSourceError&) {
        ofSource = true;
    } catch (...) {
        // Any other failure is of the player: it is said below, and nothing is passed over.
    }
    // Only a source failure with playing asked for moves on; a source failure under a pause is
    // just reported.
    if (ofSource && advance) {
        passOver(step, describeError(failure), index);
        return;
    }
    // The entry that still plays stays the current one.
    if (const auto playing = m_player->currentIndex(); !ofSource && playing && *playing < m_queue.size())
        m_index = *playing;
    reportError(step, describeError(failure));
}

void SongAudioHandler::passOver(PlayerErrorKind step, const QString& text, int failed)
{
    reportError(step, text);
    // After dispose, or with an index outside the queue, the error is all that happens.
    if (m_disposed || failed < 0 || failed >= m_queue.size())
        return;
    if (failed + 1 < m_queue.size()) {
        // The entry ref makes the skip land on that song even if queued edits shift it. With three
        // entries, failing entry 1 plays entry 2.
        Guard::start(playIndex(failed + 1, m_queue.at(failed + 1)));
        return;
    }
    // Failing the last entry, index 2 of 3, keeps it current and published rather than wrapping to
    // entry 0.
    m_index = failed;
    publishMediaItem(toMediaItem(*m_queue.at(failed)));
    publishState();
    // Nothing may go on playing behind it, nor be shown as playing.
    Guard::start(IgnoredError::await(m_player->stop(), onlyClosedRefuses));
}

// --- publishing ---

void SongAudioHandler::publishState()
{
    const bool playing = m_player->playing();
    PlaybackState s = playbackState();
    s.controls = {playing ? MediaControl::pause : MediaControl::play, MediaControl::stop, MediaControl::skipToPrevious,
        MediaControl::skipToNext};
    s.systemActions = {MediaAction::seek, MediaAction::seekForward, MediaAction::seekBackward};
    // The compact view gets the first three controls: play or pause, stop and previous.
    s.compactActionIndices = {0, 1, 2};
    // Only the player's completed state maps to completed; every other state is shown as ready.
    s.processingState = m_player->processingState() == ProcessingState::completed ? SessionProcessingState::completed
                                                                                  : SessionProcessingState::ready;
    s.playing = playing;
    s.updatePosition = m_player->position();
    s.updateTime = QDateTime::currentDateTime();
    s.bufferedPosition = m_player->bufferedPosition();
    s.speed = m_player->speed();
    s.queueIndex = m_index;
    publishPlaybackState(std::move(s));
}

void SongAudioHandler::publishModes()
{
    PlaybackState s = playbackState();
    s.shuffleMode = m_shuffle ? SessionShuffleMode::all : SessionShuffleMode::none;
    s.repeatMode = m_repeat == PlayRepeat::one ? SessionRepeatMode::one
        : m_repeat == PlayRepeat::all          ? SessionRepeatMode::all
                                               : SessionRepeatMode::none;
    publishPlaybackState(std::move(s));
    // Mode changes bump the same version as queue changes, so one signal tells watchers to reread
    // either.
    Q_EMIT queueVersionChanged(++m_queueVersion);
}

void SongAudioHandler::queueChanged()
{
    // The lambda holds its own copy of the entry list, so edits to m_queue after this call do not
    // change the items it builds.
    publishQueue([songs = m_queue] {
        QList<MediaItem> items;
        items.reserve(songs.size());
        for (const auto& s : songs)
            items.append(toMediaItem(*s));
        return items;
    });
    Q_EMIT queueVersionChanged(++m_queueVersion);
}

void SongAudioHandler::reportError(PlayerErrorKind kind, const QString& detail)
{
    PlayerError error{kind, detail};
    // An identical kind and detail emits nothing, so a repeated failure does not signal again.
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void SongAudioHandler::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    Q_EMIT errorChanged();
}

QCoro::Task<> SongAudioHandler::dispose()
{
    // Set before awaiting the player, so commands and pass-overs resuming meanwhile see the
    // handler as gone and stop; stopping the timer drops a pending advance.
    m_disposed = true;
    m_advanceTimer.stop();
    auto pending = m_player->dispose();
    co_await std::move(pending);
}
