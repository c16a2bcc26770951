/*
 * Programs start detached from this process, and only valid http or https addresses, whatever the
 * case of their scheme, reach the desktop's default opener.
 */
#include "services/desktop/HandOff.h"

#include <QDesktopServices>
#include <QProcess>

bool HandOff::start(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool HandOff::openWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(address);
}
