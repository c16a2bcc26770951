#include "services/desktop/MediaThumbnail.h"

#include <QStandardPaths>

QString MediaThumbnail::temporaryBase()
{
    // %TEMP% is the user's own (under the profile): Qt's runtime location there is the profile.
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
