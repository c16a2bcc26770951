#include "services/engine/MpvLibrary.h"

#include <QLibrary>

#include "services/common/FileNames.h"

QStringList MpvLibrary::libraryNames()
{
    return {QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1")};
}

QStringList MpvLibrary::searchFolders()
{
    // The system's libmpv, found by the dynamic loader as every other library of the program.
    return {};
}

bool MpvLibrary::open(QLibrary& library, const QString& file)
{
    library.setFileName(file);
    return library.load();
}

QByteArray MpvLibrary::commandWord(const QString& word)
{
    return FileNames::encode(word);
}
