// Which addresses the program fetches at all; readers of answers check theirs without the network.
#include "services/net/HttpFetch.h"

bool HttpFetch::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
