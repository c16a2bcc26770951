#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QQueue>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mpv/client.h>
#include <optional>
#include <vector>

#include "services/common/Completion.h"
#include "services/engine/AudioDevice.h"

// Observed properties; the reply id tells them apart.
enum MpvObserved : uint64_t {
    obsTimePos = 1,
    obsDuration,
    obsPause,
    obsEof,
    obsPausedForCache,
    obsCacheTime,
    obsSpeed,
    obsIdle,
    obsAudioDevice,
    obsAudioDeviceList,
};

// The mpv handle: options, the event drain on the UI thread and the request queue. Requests go
// to mpv one at a time, so they take effect in the order they were made (mpv may reorder
// concurrent asynchronous requests).
class MpvEngine final : public QObject {
public:
    // The events the engine does not handle itself, its error log lines and device list changes.
    std::function<void(const mpv_event&)> onEvent;
    std::function<void(const QString&)> onError;
    // An error line of mpv's filter wrapper: a filter of the "af" chain could not be made.
    std::function<void(const QString&)> onFilterFailed;
    std::function<void()> onDevicesChanged;

    // The engine itself starts with the first command (a load, a seek, a stop): property
    // values set before that are kept and applied then, in their order. The demuxer buffer is
    // `bufferBytes`.
    explicit MpvEngine(qint64 bufferBytes) : m_bufferBytes(bufferBytes) {}
    ~MpvEngine() override { close(); }

    bool isOpen() const { return !m_closed; }
    // Why requests fail once closed: the player could not be made (the library missing), or it
    // was closed.
    QString closedReason() const;
    bool isStarted() const { return m_handle != nullptr; }
    bool isStarting() const { return m_starting != nullptr; }

    // Creates the mpv player on a worker: loading libmpv and initialising it take tens of
    // milliseconds that no frame should wait for. Requests made meanwhile wait in their order;
    // when the player cannot be made, they fail and the engine is closed.
    void start();
    void close();
    Completion command(const QStringList& args);
    Completion setProperty(const QByteArray& name, const QVariant& value);
    static std::function<int(mpv_handle*, uint64_t)> propertySender(const QByteArray& name, const QVariant& value);
    void observe(uint64_t id, const char* name, mpv_format format);

    // The output device mpv reports; asking starts the engine soon after.
    std::optional<AudioDevice> audioDevice() const;
    QList<AudioDevice> audioDevices() const;

private:
    using Sender = std::function<int(mpv_handle*, uint64_t)>;
    struct Request {
        Sender send;
        Completion done;
    };

    static void wakeup(void* data);
    Completion enqueue(Sender send);
    void pump();
    void drain();
    void dispatch(const mpv_event& event);
    void readDevices(const mpv_event_property& property, uint64_t id);
    // The worker's result, on the UI thread.
    void started(mpv_handle* handle, const QString& error);
    // Fails every waiting request, later, from the event loop.
    void failWaiting(const QString& text);

    struct Observation {
        uint64_t id;
        const char* name; // a literal
        mpv_format format;
    };

    // The device list comes from the engine: asking for it starts the engine soon after.
    void startSoon() const;

    qint64 m_bufferBytes;
    mpv_handle* m_handle = nullptr;
    // What the worker making the player shares with the engine while it runs.
    struct Starting;
    std::shared_ptr<Starting> m_starting;
    bool m_closed = false;
    QString m_startFailure;
    mutable bool m_startScheduled = false;
    std::vector<Observation> m_observations;
    QList<std::pair<QByteArray, QVariant>> m_deferred;
    std::atomic<bool> m_wakePending{false};
    bool m_draining = false;
    uint64_t m_nextId = 1000;
    QQueue<Request> m_waiting;
    std::optional<std::pair<uint64_t, Completion>> m_inFlight;
    std::optional<QString> m_deviceName;
    QList<AudioDevice> m_devices;
};
