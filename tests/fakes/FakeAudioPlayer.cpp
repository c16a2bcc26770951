/*
 * Implements the fake audio player: every operation but setVolume and dispose goes through record,
 * which appends the call's log entry and then throws a failure scripted with failNext, so a failed
 * call is logged but changes no state. After record the operation applies its change at once and
 * completes. The set* helpers emit the feed signals; the operations themselves change position,
 * state and current index without emitting, except play, pause and stop, which emit playingChanged
 * through setPlaying. Insert, move and remove keep the current index pointing at the same source.
 */
#include "fakes/FakeAudioPlayer.h"

namespace tavix::test {

using std::chrono::microseconds;

// The entry is logged before the failure check, so a call that throws still shows in the log.
void FakeAudioPlayer::record(const QString& operation, const QString& entry)
{
    log.append(entry);
    const auto failure = m_failures.find(operation);
    if (failure != m_failures.end()) {
        const QString message = failure.value();
        // A scripted failure is used once: the next call of the same operation succeeds.
        m_failures.erase(failure);
        throw AudioPlayerError(message.toStdString());
    }
}

QStringList FakeAudioPlayer::sourceIds() const
{
    QStringList ids;
    for (const auto& s : sources)
        ids.append(s.tag().id);
    return ids;
}

void FakeAudioPlayer::setPosition(microseconds p)
{
    m_position = p;
    Q_EMIT positionChanged(p);
}

void FakeAudioPlayer::setDuration(std::optional<microseconds> d)
{
    m_duration = d;
    Q_EMIT durationChanged(d);
}

void FakeAudioPlayer::setPlaying(bool playing)
{
    // Emits only on a real change, so pausing a paused player sends nothing.
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void FakeAudioPlayer::setCurrent(ProcessingState state, std::optional<int> index)
{
    m_state = state;
    m_index = index;
    Q_EMIT playbackEventChanged(state, index);
}

QCoro::Task<> FakeAudioPlayer::setAudioSources(QList<AudioSource> list, int initialIndex, microseconds initialPosition)
{
    // Positions are logged in milliseconds: 3 sources from index 1 at 2500000 µs log "sources 3 @1
    // +2500".
    record(QStringLiteral("sources"),
        QStringLiteral("sources %1 @%2 +%3").arg(list.size()).arg(initialIndex).arg(initialPosition.count() / 1000));
    sources = list;
    m_position = initialPosition;
    m_state = ProcessingState::ready;
    // An empty list leaves no current index even though the state becomes ready.
    m_index = list.isEmpty() ? std::nullopt : std::optional<int>(initialIndex);
    co_return;
}

QCoro::Task<> FakeAudioPlayer::play()
{
    record(QStringLiteral("play"), QStringLiteral("play"));
    setPlaying(true);
    co_return;
}

QCoro::Task<> FakeAudioPlayer::pause()
{
    record(QStringLiteral("pause"), QStringLiteral("pause"));
    setPlaying(false);
    co_return;
}

QCoro::Task<> FakeAudioPlayer::stop()
{
    record(QStringLiteral("stop"), QStringLiteral("stop"));
    setPlaying(false);
    // Stop also returns the state to idle, without emitting playbackEventChanged.
    m_state = ProcessingState::idle;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::seek(microseconds position, std::optional<int> index)
{
    record(QStringLiteral("seek"),
        index ? QStringLiteral("seek %1 @%2").arg(position.count() / 1000).arg(*index)
              : QStringLiteral("seek %1").arg(position.count() / 1000));
    m_position = position;
    // Without an index the seek stays on the current source.
    if (index)
        m_index = index;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setVolume(double volume)
{
    // Volume is neither logged nor subject to failNext; volume() reads the last value set.
    volumes.append(volume);
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setSpeed(double speed)
{
    record(QStringLiteral("speed"), QStringLiteral("speed %1").arg(speed));
    m_speed = speed;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setLoopMode(LoopMode mode)
{
    // Any mode other than one logs "loop off".
    record(QStringLiteral("loop"), mode == LoopMode::one ? QStringLiteral("loop one") : QStringLiteral("loop off"));
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setHoldAtEnd(bool on)
{
    record(QStringLiteral("hold"), on ? QStringLiteral("hold on") : QStringLiteral("hold off"));
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setEqualizer(bool enabled, QList<double> gains)
{
    QStringList texts;
    for (double g : gains)
        texts.append(QString::number(g));
    record(QStringLiteral("equalizer"),
        enabled ? QStringLiteral("equalizer ") + texts.join(QLatin1Char(' ')) : QStringLiteral("equalizer off"));
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setGapless(bool on)
{
    record(QStringLiteral("gapless"), on ? QStringLiteral("gapless on") : QStringLiteral("gapless off"));
    co_return;
}

QCoro::Task<> FakeAudioPlayer::setAudioDevice(const AudioDevice& chosen)
{
    const AudioDevice taken = chosen;
    record(QStringLiteral("device"), QStringLiteral("device ") + taken.name);
    device = taken;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::insertSources(int index, QList<AudioSource> list)
{
    record(QStringLiteral("insert"), QStringLiteral("insert %1 x%2").arg(index).arg(list.size()));
    // Index may equal the size, which appends; the range check follows record, so an out-of-range
    // call is logged and then throws.
    if (index < 0 || index > sources.size())
        throw AudioPlayerError("insert out of range");
    for (int i = 0; i < list.size(); ++i)
        sources.insert(index + i, list.at(i));
    // An insert at or before the current source pushes it back: current 2, two sources inserted at
    // 2, current becomes 4.
    if (m_index && index <= *m_index)
        m_index = *m_index + int(list.size());
    co_return;
}

QCoro::Task<> FakeAudioPlayer::moveSource(int from, int to)
{
    record(QStringLiteral("move"), QStringLiteral("move %1>%2").arg(from).arg(to));
    if (from < 0 || from >= sources.size() || to < 0 || to >= sources.size())
        throw AudioPlayerError("move out of range");
    sources.move(from, to);
    if (m_index) {
        // With current 2: "move 2>0" makes it 0, "move 0>3" makes it 1, "move 4>1" makes it 3, and
        // "move 3>4" leaves it 2.
        int i = *m_index;
        if (i == from)
            i = to;
        else if (from < i && to >= i)
            --i;
        else if (from > i && to <= i)
            ++i;
        m_index = i;
    }
    co_return;
}

QCoro::Task<> FakeAudioPlayer::removeSource(int index)
{
    record(QStringLiteral("remove"), QStringLiteral("remove %1").arg(index));
    if (index < 0 || index >= sources.size())
        throw AudioPlayerError("remove out of range");
    sources.removeAt(index);
    // Only removals before the current source shift it down; removing the current source itself
    // keeps its number.
    if (m_index && index < *m_index)
        m_index = *m_index - 1;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::removeAllBut(int index)
{
    record(QStringLiteral("keep"), QStringLiteral("keep %1").arg(index));
    if (index < 0 || index >= sources.size())
        throw AudioPlayerError("remove out of range");
    sources = {sources.at(index)};
    // The kept source is the only one left, so any current index becomes 0 whichever source was
    // current.
    if (m_index)
        m_index = 0;
    co_return;
}

QCoro::Task<> FakeAudioPlayer::clearSources()
{
    record(QStringLiteral("clear"), QStringLiteral("clear"));
    sources.clear();
    m_index.reset();
    co_return;
}

QCoro::Task<> FakeAudioPlayer::dispose()
{
    // Logged directly rather than through record, so failNext cannot make dispose throw.
    log.append(QStringLiteral("dispose"));
    co_return;
}

} // namespace tavix::test
