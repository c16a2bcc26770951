/*
 * Builds the privacy address from the hosted service's base address, and decides which addresses
 * may be handed to the browser.
 */
#include "screens/settings/SettingsHost.h"

#include <QUrl>

#include "services/net/Endpoints.h"

QString SettingsHost::privacyUrl()
{
    return Endpoints::base(Endpoint::HostedService) + QStringLiteral("/privacy");
}

bool SettingsHost::canOpen(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}
