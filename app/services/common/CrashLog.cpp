#include "services/common/CrashLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>

#include "services/common/AppPaths.h"
#include "services/common/IgnoredError.h"
#include "services/common/PersonalDataScrubber.h"

namespace {

// Process-wide: the log is written from any thread and from Qt's message handler, where no
// owner can be counted on.
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The log holds what went wrong for whoever uses this account, nobody else.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

void CrashLog::setFolder(const QString& folder)
{
    QMutexLocker lock(&logMutex());
    folderOverride() = folder;
}

void CrashLog::resetFolder()
{
    setFolder(QString());
}

QString CrashLog::path()
{
    const QString folder = folderOverride().isEmpty() ? AppPaths::programDir() : folderOverride();
    return QDir(folder).filePath(QStringLiteral("crash.log"));
}

QString CrashLog::maskTokens(QString text)
{
    static const QRegularExpression bearer(
        QStringLiteral("\\bBearer\\s+[A-Za-z0-9\\-._~+/]+=*"), QRegularExpression::CaseInsensitiveOption);
    return text.replace(bearer, QStringLiteral("Bearer <token>"));
}

QByteArray CrashLog::entry(const QDateTime& at, const QString& message, const QString& stack)
{
    // Qt's clock has milliseconds only, so the microsecond digits never appear.
    QByteArray out = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
    out += ' ';
    out += PersonalDataScrubber::scrub(maskTokens(message)).toUtf8();
    out += '\n';
    out += PersonalDataScrubber::scrub(maskTokens(stack)).toUtf8();
    out += '\n';
    return out;
}

void CrashLog::logCrash(const QString& message, const QString& stack)
{
    try {
        QMutexLocker lock(&logMutex());
        const QString file = path();
        {
            QFile log(file);
            // Created private; a log from before is made private too.
            if (!log.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
                return;
            log.setPermissions(kOwnerOnly);
            const QByteArray bytes = entry(QDateTime::currentDateTime(), message, stack);
            if (log.write(bytes) != bytes.size())
                return;
            if (!log.flush())
                return;
        }
        trim(file);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "logging is best effort: nothing may escape from here");
    }
}

void CrashLog::trim(const QString& file)
{
    if (QFileInfo(file).size() <= trimAbove)
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = in.readAll();
    in.close();

    // Lines end at "\n"; a "\r" before it belongs to the line end. The empty piece after the
    // last "\n" is not a line.
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > keepLines)
        lines = lines.mid(lines.size() - keepLines);
    QByteArray kept;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        kept += line;
        kept += '\n';
    }

    // Through a temporary file: a kill while trimming leaves the old log, never an empty one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(kept) != kept.size()) {
        out.cancelWriting();
        return;
    }
    if (out.commit())
        QFile::setPermissions(file, kOwnerOnly);
}
