/*
 * Implements the two MPRIS bus adaptors as thin forwarders to MprisService. Property reads return
 * the service's current status, metadata and position. Each transport method emits the service's
 * `button` signal with a media action word, so the service alone holds state and is the only
 * object the rest of the host connects to.
 */
#include "host/core/desktop/MediaKeys.h"
#include "mpris/MprisPlayerAdaptor.h"
#include "mpris/MprisRootAdaptor.h"
#include "mpris/MprisService.h"

using tavix::host::MediaButton;
using tavix::host::mediaButtonAction;

namespace {

// Looks up the word for the button by its integer value through the shared mediaButtonAction
// table.
QString actionOf(MediaButton button)
{
    return QString::fromLatin1(mediaButtonAction(static_cast<int32_t>(button)));
}

} // namespace

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object), m_service(service)
{}

void MprisRootAdaptor::Raise()
{
    Q_EMIT m_service.raiseRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object), m_service(service)
{}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service.playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service.metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service.positionUs();
}

void MprisPlayerAdaptor::Play()
{
    Q_EMIT m_service.button(actionOf(MediaButton::Play));
}

void MprisPlayerAdaptor::Pause()
{
    Q_EMIT m_service.button(actionOf(MediaButton::Pause));
}

void MprisPlayerAdaptor::Stop()
{
    Q_EMIT m_service.button(actionOf(MediaButton::Stop));
}

void MprisPlayerAdaptor::Next()
{
    Q_EMIT m_service.button(actionOf(MediaButton::Next));
}

void MprisPlayerAdaptor::Previous()
{
    Q_EMIT m_service.button(actionOf(MediaButton::Previous));
}

void MprisPlayerAdaptor::PlayPause()
{
    // Play-pause goes through no MediaButton here and sends the literal "toggle", the word the
    // service's `button` signal lists for it.
    Q_EMIT m_service.button(QStringLiteral("toggle"));
}
