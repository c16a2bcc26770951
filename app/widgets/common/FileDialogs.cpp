#include "widgets/common/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

#include "services/common/SafeFileName.h"

namespace {

FileDialogs::ImagePicker& imagePicker()
{
    static FileDialogs::ImagePicker picker;
    return picker;
}

FileDialogs::OpenPicker& openPicker()
{
    static FileDialogs::OpenPicker picker;
    return picker;
}

FileDialogs::SavePicker& savePicker()
{
    static FileDialogs::SavePicker picker;
    return picker;
}

FileDialogs::FolderPicker& folderPicker()
{
    static FileDialogs::FolderPicker picker;
    return picker;
}

} // namespace

void FileDialogs::setFolderPicker(FolderPicker picker)
{
    folderPicker() = std::move(picker);
}

QCoro::Task<std::optional<QString>> FileDialogs::pickFolder(QWidget* parent)
{
    if (folderPicker()) {
        auto picking = folderPicker()(parent);
        co_return co_await std::move(picking);
    }
    const QString path = QFileDialog::getExistingDirectory(parent);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void FileDialogs::setImagePicker(ImagePicker picker)
{
    imagePicker() = std::move(picker);
}

void FileDialogs::setOpenPicker(OpenPicker picker)
{
    openPicker() = std::move(picker);
}

void FileDialogs::setSavePicker(SavePicker picker)
{
    savePicker() = std::move(picker);
}

QCoro::Task<std::optional<QString>> FileDialogs::pickImage(QWidget* parent)
{
    if (imagePicker()) {
        auto picking = imagePicker()(parent);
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
    if (openPicker()) {
        auto picking = openPicker()(parent, title, extensions);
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
    if (savePicker()) {
        auto picking = savePicker()(parent, title, suggestedName);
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
