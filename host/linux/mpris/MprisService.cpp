/*
 * Publishes the host's now-playing state as an MPRIS2 player. init exports one object carrying
 * both adaptors on the session bus and claims a bus name. update and clear keep the song, the
 * status and a clock-based position in members that the adaptors read back. announce pushes each
 * change as a PropertiesChanged signal, but only while the object is registered; release undoes
 * both registrations and the destructor calls it.
 */
#include "mpris/MprisService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>
#include <unistd.h>

#include "mpris/MprisPlayerAdaptor.h"
#include "mpris/MprisRootAdaptor.h"

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kBaseName = QStringLiteral("org.mpris.MediaPlayer2.tavixmusic");

} // namespace

MprisService::MprisService(QObject* parent) : QObject(parent), m_bus(QDBusConnection::sessionBus())
{}

MprisService::~MprisService()
{
    release();
}

bool MprisService::init()
{
    if (!m_bus.isConnected())
        return false;
    // The adaptors are children of m_object, so deleting it on failure or in release removes them
    // too.
    m_object = new QObject(this);
    new MprisRootAdaptor(m_object, *this);
    new MprisPlayerAdaptor(m_object, *this);
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), m_object)) {
        delete m_object;
        m_object = nullptr;
        return false;
    }
    m_serviceName = kBaseName;
    if (!m_bus.registerService(m_serviceName)) {
        // A second copy falls back to a per-process name, e.g. pid 4242 gives
        // "org.mpris.MediaPlayer2.tavixmusic.instance4242".
        m_serviceName = kBaseName + QStringLiteral(".instance") + QString::number(::getpid());
        if (!m_bus.registerService(m_serviceName)) {
            // release unregisters and deletes the object and clears m_serviceName, so a failed
            // init leaves nothing exported.
            release();
            return false;
        }
    }
    return true;
}

void MprisService::release()
{
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
    if (m_object)
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    delete m_object;
    m_object = nullptr;
    m_serviceName.clear();
}

QString MprisService::playbackStatus() const
{
    if (!m_hasSong)
        return QStringLiteral("Stopped");
    return m_playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

qlonglong MprisService::positionUs() const
{
    if (!m_hasSong)
        return 0;
    // The position is extrapolated from the last report, floored at 0, plus the time since update
    // while playing, capped at a known duration; e.g. 30000 ms reported, 2500 ms elapsed and
    // 180000 ms long gives 32500000 µs.
    int64_t ms = std::max<int64_t>(m_positionMs, 0);
    if (m_playing && m_since.isValid())
        ms += m_since.elapsed();
    if (m_durationMs > 0)
        ms = std::min(ms, m_durationMs);
    return static_cast<qlonglong>(ms) * 1000;
}

void MprisService::update(const tavix::window::MediaInfo& info)
{
    const QString title = QString::fromStdString(info.title);
    const QString artist = QString::fromStdString(info.artist);
    const QString album = QString::fromStdString(info.album);
    // The title, artist and album joined with NUL separators identify a song; a new key, or any
    // song after clear, bumps m_trackNumber so the track id changes.
    const QString key = title + QChar(0) + artist + QChar(0) + album;
    if (key != m_trackKey || !m_hasSong) {
        m_trackKey = key;
        ++m_trackNumber;
    }

    QVariantMap metadata;
    // Our own path: a song id may hold characters that no object path allows.
    metadata.insert(QStringLiteral("mpris:trackid"),
        QVariant::fromValue(
            QDBusObjectPath(QStringLiteral("/org/tavixmusic/track/") + QString::number(m_trackNumber))));
    metadata.insert(QStringLiteral("xesam:title"), title);
    metadata.insert(QStringLiteral("xesam:artist"), artist.isEmpty() ? QStringList() : QStringList{artist});
    metadata.insert(QStringLiteral("xesam:album"), album);
    if (info.durationMs > 0)
        metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(info.durationMs) * 1000);
    if (!info.thumbnail.empty())
        metadata.insert(QStringLiteral("mpris:artUrl"),
            QUrl::fromLocalFile(QString::fromStdString(info.thumbnail)).toString(QUrl::FullyEncoded));

    // The status is read before the members change, so only a real transition is announced.
    const QString before = playbackStatus();
    m_hasSong = true;
    m_playing = info.playing;
    m_positionMs = info.positionMs;
    m_durationMs = info.durationMs;
    m_since.start();

    QVariantMap changed;
    if (playbackStatus() != before)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    // Metadata is announced only when some field differs, so an update that moves only the
    // position sends at most the status.
    if (metadata != m_metadata) {
        m_metadata = metadata;
        changed.insert(QStringLiteral("Metadata"), m_metadata);
    }
    announce(changed);
}

void MprisService::clear()
{
    // Announces only if a song or metadata was present, so repeated clears stay silent.
    const bool had = m_hasSong || !m_metadata.isEmpty();
    m_hasSong = false;
    m_playing = false;
    m_positionMs = m_durationMs = 0;
    m_metadata.clear();
    m_trackKey.clear();
    if (had)
        announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}, {QStringLiteral("Metadata"), m_metadata}});
}

// QtDBus does not send PropertiesChanged by itself.
void MprisService::announce(const QVariantMap& changed)
{
    if (changed.isEmpty() || !m_object)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the map of changed values and an empty list of
    // invalidated properties.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}
