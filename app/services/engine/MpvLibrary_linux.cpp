#include "services/engine/MpvLibrary.h"

#include <QLibrary>

bool MpvLibrary::open(QLibrary& library)
{
    library.setFileNameAndVersion(QStringLiteral("mpv"), MPV_CLIENT_API_VERSION >> 16);
    return library.load();
}
