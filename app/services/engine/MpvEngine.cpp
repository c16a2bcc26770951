/*
 * Drives one libmpv player from the UI thread. start builds the handle on a worker through
 * makePlayer and hands it to started through a QFutureWatcher, and a shared Starting block with
 * its mutex decides who destroys the handle if close comes first. Each request is a Sender kept in
 * m_waiting, and pump sends one at a time, holding its id in m_inFlight until dispatch sees the
 * matching reply and sends the next. mpv's wakeup callback posts one drain to the UI thread, which
 * empties mpv's event queue into dispatch. Properties set before any start wait in m_deferred and
 * go first once start runs.
 */
#include "services/engine/MpvEngine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>
#include <clocale>
#include <mutex>

#include "services/common/Guard.h"
#include "services/engine/AudioEngine.h"
#include "services/engine/AudioPlayer.h"
#include "services/engine/MpvLibrary.h"
#include "services/engine/MpvOptions.h"

namespace {
const MpvLibrary& mpv()
{
    return MpvLibrary::get();
}
} // namespace

namespace {

// The worker's result: a handle with an empty error, or a null handle with the reason.
struct Made {
    mpv_handle* handle = nullptr;
    QString error;
};

// Any thread: the handle is nobody else's until it is handed over.
Made makePlayer(const QString& output, const QByteArray& buffer)
{
    const MpvLibrary& lib = mpv();
    // The library's error covers a failed load, a missing function and an unsupported API version;
    // no handle is tried in any of these cases.
    if (!lib.error.isEmpty())
        return {nullptr, QStringLiteral("mpv: ") + lib.error};
    mpv_handle* handle = lib.create();
    if (!handle)
        return {nullptr, QStringLiteral("mpv: could not create a player")};
    // These options' results are not checked; only a rejected audio output or a failed initialize
    // gives up the handle.
    for (const MpvOption& option : mpvOptions)
        lib.set_option_string(handle, option.name, option.value);
    lib.set_option_string(handle, "demuxer-max-bytes", buffer.constData());
    // An empty override leaves "ao" unset.
    if (!output.isEmpty() && lib.set_option_string(handle, "ao", output.toUtf8().constData()) < 0) {
        lib.terminate_destroy(handle);
        return {nullptr, QStringLiteral("mpv: unknown audio output ") + output};
    }
    if (const int rc = lib.initialize(handle); rc < 0) {
        lib.terminate_destroy(handle);
        return {nullptr, QStringLiteral("mpv: ") + MpvLibrary::errorText(rc)};
    }
    return {handle, QString()};
}

// A library that cannot serve is the process's, not one player's: the crash log and the crash
// reporter hear of it once, however many players fail for it.
void reportLibraryFailureOnce()
{
    // One flag for the whole process, read only from started, which runs on the UI thread.
    static bool told = false;
    if (told || mpv().error.isEmpty())
        return;
    told = true;
    Guard::handle(QStringLiteral("mpv: ") + mpv().error);
}

} // namespace

// Shared by the worker lambda and the engine. The lock guards abandoned and made, and whichever
// side comes second disposes of the handle: the worker destroys it when abandoned is already set,
// and close destroys it when it is already stored.
struct MpvEngine::Starting {
    std::mutex lock;
    bool abandoned = false;
    Made made;
};

void MpvEngine::start()
{
    // Only one start: an existing handle, a closed engine or a worker already running each make
    // this a no-op.
    if (m_handle || m_closed || m_starting)
        return;
    // mpv parses numbers with the C library and refuses to start under another LC_NUMERIC; set
    // here, on the UI thread, as the C library's locale is the whole process's.
    std::setlocale(LC_NUMERIC, "C");
    // What was set before, in the order it was set, goes first; its callers had their answer.
    for (const auto& [name, value] : std::exchange(m_deferred, {}))
        m_waiting.enqueue({propertySender(name, value), Completion()});
    auto starting = std::make_shared<Starting>();
    m_starting = starting;
    // Both values are read here and captured by value, so the worker reads no member of the
    // engine.
    const QString output = AudioEngine::audioOutputOverride();
    const QByteArray buffer = QByteArray::number(m_bufferBytes);
    // The watcher is a child of the engine, so it goes when the engine goes, and with it the
    // connection below.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, starting] {
        watcher->deleteLater();
        if (m_starting != starting)
            return; // closed meanwhile: the handle went with it
        m_starting.reset();
        Made made;
        {
            const std::lock_guard guard(starting->lock);
            made = std::exchange(starting->made, Made());
        }
        started(made.handle, made.error);
    });
    // The worker stores its result under the lock, or destroys the handle at once when close has
    // already abandoned this start.
    watcher->setFuture(QtConcurrent::run([starting, output, buffer] {
        Made made = makePlayer(output, buffer);
        const std::lock_guard guard(starting->lock);
        if (starting->abandoned) {
            if (made.handle)
                mpv().terminate_destroy(made.handle);
            return;
        }
        starting->made = std::move(made);
    }));
}

void MpvEngine::started(mpv_handle* handle, const QString& error)
{
    // A failed start closes the engine for good: m_startFailure becomes closedReason's text, and
    // every request queued during the start fails with it.
    if (!handle) {
        m_closed = true;
        m_startFailure = error;
        qWarning().noquote() << error;
        reportLibraryFailureOnce();
        failWaiting(error);
        return;
    }
    m_handle = handle;
    // Only error-level log lines arrive, as MPV_EVENT_LOG_MESSAGE, and dispatch passes them to
    // onError.
    mpv().request_log_messages(m_handle, "error");
    mpv().observe_property(m_handle, obsAudioDevice, "audio-device", MPV_FORMAT_STRING);
    mpv().observe_property(m_handle, obsAudioDeviceList, "audio-device-list", MPV_FORMAT_NODE);
    // Observations that observe recorded before the handle existed are registered now, after the
    // two device ones.
    for (const Observation& o : std::exchange(m_observations, {}))
        mpv().observe_property(m_handle, o.id, o.name, o.format);
    // The callback is installed once everything is registered; pump then sends the first queued
    // request, which is the deferred properties' when there were any.
    mpv().set_wakeup_callback(m_handle, &MpvEngine::wakeup, this);
    pump();
}

void MpvEngine::failWaiting(const QString& text)
{
    QList<Completion> pending;
    // The in-flight request goes first and the waiting ones follow in queue order, so failures
    // arrive in the order the requests were sent or queued.
    if (m_inFlight)
        pending.append(m_inFlight->second);
    m_inFlight.reset();
    while (!m_waiting.isEmpty())
        pending.append(m_waiting.dequeue().done);
    if (pending.isEmpty())
        return;
    // Waiters resume later, from the event loop, never inside a destructor.
    QTimer::singleShot(0, QCoreApplication::instance(), [pending, text] {
        for (const auto& c : pending)
            c.fail(AudioPlayerError(text.toStdString()));
    });
}

void MpvEngine::close()
{
    m_closed = true;
    m_deferred.clear();
    // Emptying m_starting makes the watcher's finished slot see a different pointer and drop its
    // result.
    if (const std::shared_ptr<Starting> starting = std::exchange(m_starting, nullptr)) {
        mpv_handle* made = nullptr;
        {
            const std::lock_guard guard(starting->lock);
            starting->abandoned = true;
            made = std::exchange(starting->made.handle, nullptr);
        }
        if (made)
            mpv().terminate_destroy(made);
    }
    if (m_handle) {
        // The callback is removed before the handle is destroyed, so no further wakeup reaches
        // this engine.
        mpv().set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv().terminate_destroy(std::exchange(m_handle, nullptr));
    }
    // A second close finds no handle and no start, and only fails an empty queue.
    failWaiting(closedReason());
}

QString MpvEngine::closedReason() const
{
    // After a failed start this is that start's message, e.g. "mpv: unknown audio output X";
    // otherwise it is the generic text.
    return m_startFailure.isEmpty() ? QStringLiteral("the player is closed") : m_startFailure;
}

Completion MpvEngine::command(const QStringList& args)
{
    // A command is what brings the player up; the words are converted once, and each run of the
    // Sender builds a null-terminated argv that points into the captured QByteArrays.
    start();
    QList<QByteArray> words;
    for (const auto& a : args)
        words.append(MpvLibrary::commandWord(a));
    return enqueue([words](mpv_handle* h, uint64_t id) {
        std::vector<const char*> argv;
        for (const auto& w : words)
            argv.push_back(w.constData());
        argv.push_back(nullptr);
        return mpv().command_async(h, id, argv.data());
    });
}

Completion MpvEngine::setProperty(const QByteArray& name, const QVariant& value)
{
    // Before any start, the value is kept and the caller gets an already resolved Completion. A
    // repeated name drops its earlier entry, so set volume, speed, volume leaves speed then
    // volume.
    if (!m_handle && !m_starting && !m_closed) {
        m_deferred.removeIf([&](const auto& d) { return d.first == name; });
        m_deferred.append({name, value});
        Completion done;
        done.resolve();
        return done;
    }
    // While starting, this waits in the queue; once closed, enqueue fails it at once.
    return enqueue(propertySender(name, value));
}

std::function<int(mpv_handle*, uint64_t)> MpvEngine::propertySender(const QByteArray& name, const QVariant& value)
{
    return [name, value](mpv_handle* h, uint64_t id) {
        // The QVariant's type picks the format: Bool as flag, Double as double, LongLong as int64,
        // and anything else as UTF-8 text, so a plain Int is sent as a string.
        switch (value.typeId()) {
        case QMetaType::Bool: {
            int flag = value.toBool() ? 1 : 0;
            return mpv().set_property_async(h, id, name.constData(), MPV_FORMAT_FLAG, &flag);
        }
        case QMetaType::Double: {
            double d = value.toDouble();
            return mpv().set_property_async(h, id, name.constData(), MPV_FORMAT_DOUBLE, &d);
        }
        case QMetaType::LongLong: {
            int64_t i = value.toLongLong();
            return mpv().set_property_async(h, id, name.constData(), MPV_FORMAT_INT64, &i);
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            const char* s = text.constData();
            return mpv().set_property_async(h, id, name.constData(), MPV_FORMAT_STRING, &s);
        }
        }
    };
}

void MpvEngine::observe(uint64_t id, const char* name, mpv_format format)
{
    // A closed engine drops the observation; with no handle yet, started registers it later.
    if (m_handle)
        mpv().observe_property(m_handle, id, name, format);
    else if (!m_closed)
        m_observations.push_back({id, name, format});
}

std::optional<AudioDevice> MpvEngine::audioDevice() const
{
    startSoon();
    // Nothing is returned until mpv reports a device; a reported name that is missing from the
    // list still yields a device with an empty description.
    if (!m_deviceName)
        return std::nullopt;
    for (const auto& d : m_devices)
        if (d.name == *m_deviceName)
            return d;
    return AudioDevice{*m_deviceName, QString()};
}

QList<AudioDevice> MpvEngine::audioDevices() const
{
    startSoon();
    return m_devices;
}

void MpvEngine::wakeup(void* data)
{
    // This can run on any thread, so it touches only the atomic flag before posting. Only the
    // first wakeup since the last drain posts, so ten wakeups before the UI thread runs give one
    // drain.
    auto* self = static_cast<MpvEngine*>(data);
    if (self->m_wakePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        self, [self] { self->drain(); }, Qt::QueuedConnection);
}

Completion MpvEngine::enqueue(Sender send)
{
    Completion done;
    // This fails at once only when there is neither a handle nor a start under way; during a start
    // the request waits for started.
    if (!m_handle && !m_starting) {
        done.fail(AudioPlayerError(closedReason().toStdString()));
        return done;
    }
    m_waiting.enqueue({std::move(send), done});
    pump();
    return done;
}

void MpvEngine::pump()
{
    // At most one request is in flight at a time. A request mpv refuses immediately fails on the
    // spot and the loop tries the next, so a bad request does not hold up the queue.
    while (m_handle && !m_inFlight && !m_waiting.isEmpty()) {
        Request r = m_waiting.dequeue();
        const uint64_t id = m_nextId++;
        const int rc = r.send(m_handle, id);
        if (rc < 0)
            r.done.fail(AudioPlayerError(MpvLibrary::errorText(rc).toStdString()));
        else
            m_inFlight = std::make_pair(id, r.done);
    }
}

void MpvEngine::drain()
{
    // The flag is cleared before reading, so a wakeup during the loop posts another drain instead
    // of being lost.
    m_wakePending = false;
    // A drain reached from inside a dispatch callback is posted again rather than nested.
    if (m_draining) {
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
        return;
    }
    m_draining = true;
    QPointer<MpvEngine> self(this);
    while (m_handle) {
        // A timeout of 0 returns at once; MPV_EVENT_NONE means the queue is empty.
        mpv_event* event = mpv().wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        dispatch(*event);
        // A callback may destroy the engine; the loop then returns without touching members. A
        // close inside a callback clears m_handle, which ends the loop.
        if (!self)
            return;
    }
    m_draining = false;
}

void MpvEngine::dispatch(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        // A reply whose id is not the one in flight is ignored.
        if (!m_inFlight || m_inFlight->first != event.reply_userdata)
            return;
        Completion done = m_inFlight->second;
        m_inFlight.reset();
        QVariant result;
        if (event.event_id == MPV_EVENT_COMMAND_REPLY && event.data)
            result = MpvLibrary::toVariant(static_cast<mpv_event_command*>(event.data)->result);
        const int error = event.error;
        // The slot is emptied and the next request sent before the waiter hears, so the queue
        // moves whatever its continuation does; done and error are locals that outlive the engine.
        pump();
        if (error < 0)
            done.fail(AudioPlayerError(MpvLibrary::errorText(error).toStdString()));
        else
            done.resolve(result);
        return;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* log = static_cast<mpv_event_log_message*>(event.data);
        const QString text =
            QString::fromUtf8(log->prefix) + QStringLiteral(": ") + QString::fromUtf8(log->text).trimmed();
        qWarning().noquote() << "mpv:" << text;
        // The wrapper is where mpv makes each filter of the chain; its errors name the filter
        // it could not make (FFmpeg's own line before it names the cause).
        const bool filterFailed = qstrcmp(log->prefix, "user_filter_wrapper") == 0;
        // onError may destroy the engine; the QPointer keeps onFilterFailed from being read from a
        // dead object.
        QPointer<MpvEngine> self(this);
        if (onError)
            onError(text);
        if (self && filterFailed && onFilterFailed)
            onFilterFailed(text);
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        // Device changes stop here and do not reach onEvent; every other event, including other
        // property changes, falls through to onEvent.
        if (event.reply_userdata == obsAudioDevice || event.reply_userdata == obsAudioDeviceList) {
            readDevices(*static_cast<mpv_event_property*>(event.data), event.reply_userdata);
            return;
        }
        break;
    default: break;
    }
    if (onEvent)
        onEvent(event);
}

void MpvEngine::readDevices(const mpv_event_property& property, uint64_t id)
{
    if (id == obsAudioDevice) {
        // Any format other than a string, such as none, clears the name.
        if (property.format == MPV_FORMAT_STRING)
            m_deviceName = QString::fromUtf8(*static_cast<char**>(property.data));
        else
            m_deviceName.reset();
    } else {
        m_devices.clear();
        // Entries with missing keys give empty strings; a list in any other format leaves no
        // devices.
        if (property.format == MPV_FORMAT_NODE) {
            const QVariantList list = MpvLibrary::toVariant(*static_cast<mpv_node*>(property.data)).toList();
            for (const auto& entry : list) {
                const QVariantMap map = entry.toMap();
                m_devices.append({map.value(QStringLiteral("name")).toString(),
                    map.value(QStringLiteral("description")).toString()});
            }
        }
    }
    if (onDevicesChanged)
        onDevicesChanged();
}

void MpvEngine::startSoon() const
{
    // This is const because the getters are const. The start is posted so the getter returns
    // first, m_startScheduled folds many calls into one timer, and using the engine as the context
    // drops the timer if the engine is gone.
    if (m_handle || m_starting || m_closed || m_startScheduled)
        return;
    m_startScheduled = true;
    QTimer::singleShot(0, const_cast<MpvEngine*>(this), [this] {
        auto* self = const_cast<MpvEngine*>(this);
        self->m_startScheduled = false;
        self->start();
    });
}
