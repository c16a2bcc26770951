#include "services/engine/MpvLibrary.h"

#include <QLibrary>

#include "services/common/FileNames.h"

bool MpvLibrary::open(QLibrary& library)
{
    library.setFileNameAndVersion(QStringLiteral("mpv"), MPV_CLIENT_API_VERSION >> 16);
    return library.load();
}

QByteArray MpvLibrary::commandWord(const QString& word)
{
    return FileNames::encode(word);
}
