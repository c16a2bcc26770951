#include "services/engine/AudioFilterCheck.h"

#include <QLibrary>

bool AudioFilterCheck::open(QLibrary& library)
{
    // FFmpeg 5.1's, the one Debian's libmpv is linked with.
    library.setFileNameAndVersion(QStringLiteral("avfilter"), 8);
    return library.load();
}
