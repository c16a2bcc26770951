#include "services/common/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <sys/stat.h>

namespace {

// Owner's rights only: rw for a file, rwx for a folder; a link (whose target may be anywhere)
// and anything else stays as it is.
void tighten(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    mode_t wanted;
    if (S_ISDIR(st.st_mode))
        wanted = (st.st_mode & 07777 & ~mode_t(077)) | S_IRWXU;
    else if (S_ISREG(st.st_mode))
        wanted = (st.st_mode & 07777 & ~mode_t(077)) | S_IRUSR | S_IWUSR;
    else
        return;
    if ((st.st_mode & 07777) != wanted)
        ::chmod(path.constData(), wanted);
}

} // namespace

QString AppPaths::userHome()
{
    return homeElsewhere(qEnvironmentVariable("USERPROFILE"), qEnvironmentVariable("HOME"), QDir::homePath());
}

void AppPaths::keepPrivate(const QString& path, bool inside)
{
    if (path.isEmpty())
        return;
    tighten(QFile::encodeName(path));
    if (!inside)
        return;
    // Links are not followed: what lies behind one is not ours to change.
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        tighten(QFile::encodeName(it.next()));
}
