#include "widgets/common/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <stdexcept>

#include "services/common/SafeFileName.h"
#include "services/common/ScopeLookup.h"

namespace {

const FileDialogs* scopeOf(const QWidget* parent)
{
    return ScopeLookup<FileDialogs>::nearest(parent);
}

// Qt's own dialog: opened in `folder`, dressed like the window it belongs to (a dialog window
// takes the program's dark field style from the window but not its palette, which left light
// text on a light field). The first chosen path, or none when cancelled.
std::optional<QString> runDialog(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
    const QString& title, const QString& folder, const QString& filter, const QString& name = QString())
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setObjectName(QStringLiteral("tavixFileDialog"));
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!name.isEmpty())
        dialog.selectFile(name);
    if (parent)
        dialog.setPalette(parent->palette());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

QString FileDialogs::startFolder(QStandardPaths::StandardLocation kind)
{
    const QString folder = QStandardPaths::writableLocation(kind);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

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
    co_return runDialog(parent, QFileDialog::AcceptOpen, QFileDialog::Directory, QString(),
        startFolder(QStandardPaths::MusicLocation), QString());
}

QCoro::Task<std::optional<QString>> FileDialogs::pickImage(QWidget* parent)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_image) {
        auto picking = scope->m_image(parent);
        co_return co_await std::move(picking);
    }
    co_return runDialog(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, QString(),
        startFolder(QStandardPaths::PicturesLocation),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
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
    co_return runDialog(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, title,
        startFolder(QStandardPaths::DocumentsLocation), patterns.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> FileDialogs::pickSavePath(QWidget* parent, QString title, QString suggestedName)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_save) {
        auto picking = scope->m_save(parent, title, suggestedName);
        co_return co_await std::move(picking);
    }
    co_return runDialog(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, title,
        startFolder(QStandardPaths::DocumentsLocation), QString(), suggestedName);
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
    // Stored and shown as the system writes paths.
    return QDir::toNativeSeparators(target);
}
