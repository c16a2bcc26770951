/*
 * On Linux, the user's runtime folder is the temporary base.
 */
#include "services/desktop/MediaThumbnail.h"

#include <QStandardPaths>

QString MediaThumbnail::temporaryBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}
