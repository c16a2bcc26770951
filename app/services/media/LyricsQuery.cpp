/*
 * Joins the parameters in list order as name=value pairs separated by '&'. Both sides are
 * percent-encoded, and each encoded blank is turned into '+'.
 */
#include "services/media/LyricsQuery.h"

#include <QUrl>

QByteArray LyricsQuery::formEncoded() const
{
    QByteArray out;
    for (const auto& [name, value] : params) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return out;
}
