#include "widgets/common/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

#include "services/common/SafeFileName.h"
#include "services/common/ScopeLookup.h"

namespace {

const FileDialogs* scopeOf(const QWidget* parent)
{
    return ScopeLookup<FileDialogs>::nearest(parent);
}

} // namespace

FileDialogs::FileDialogs(QObject* host) : QObject(ScopeLookup<FileDialogs>::hostFor(host))
{}

FileDialogs::~FileDialogs()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
}

QCoro::Task<std::optional<QString>> FileDialogs::pickFolder(QWidget* parent)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_folder) {
        auto picking = scope->m_folder(parent);
        co_return co_await std::move(picking);
    }
    const QString path = QFileDialog::getExistingDirectory(parent);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> FileDialogs::pickImage(QWidget* parent)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_image) {
        auto picking = scope->m_image(parent);
        co_return co_await std::move(picking);
    }
    const QString path = QFileDialog::getOpenFileName(
        parent, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> FileDialogs::pickOpenFile(QWidget* parent, QString title, QStringList extensions)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_open) {
        auto picking = scope->m_open(parent, title, extensions);
        co_return co_await std::move(picking);
    }
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), patterns.join(QLatin1Char(' ')));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> FileDialogs::pickSavePath(QWidget* parent, QString title, QString suggestedName)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_save) {
        auto picking = scope->m_save(parent, title, suggestedName);
        co_return co_await std::move(picking);
    }
    const QString path = QFileDialog::getSaveFileName(parent, title, suggestedName);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QString FileDialogs::imageSuffix(const QString& path)
{
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9]{1,5}$"));
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("jpg");
    const QString suffix = name.mid(dot + 1).toLower();
    return allowed.match(suffix).hasMatch() ? suffix : QStringLiteral("jpg");
}

QString FileDialogs::copyImageInto(const QString& picked, const QString& folder, const QString& stem)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the image folder");
    const QString target = SafeFileName::inFolder(folder, stem + QLatin1Char('.') + imageSuffix(picked));
    if (!QFileInfo(picked).isFile() || !QFile::copy(picked, target))
        throw std::runtime_error("cannot copy the image");
    return target;
}
