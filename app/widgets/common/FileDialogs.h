#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The platform's image and save dialogs behind one injectable place, as the import picker is
// behind the music folder's setFilePicker: screens ask here, tests install their own answers.
class FileDialogs {
public:
    // One image file's path, or none when cancelled.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
    // The chosen path to save under, or none when cancelled.
    using SavePicker =
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString suggestedName)>;
    // One folder's path, or none when cancelled.
    using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;

    // One file with one of the extensions (without dots), or none when cancelled.
    using OpenPicker =
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QStringList extensions)>;

    static void setImagePicker(ImagePicker picker);
    static void setOpenPicker(OpenPicker picker);
    static void setSavePicker(SavePicker picker);
    static void setFolderPicker(FolderPicker picker);

    static QCoro::Task<std::optional<QString>> pickImage(QWidget* parent);
    static QCoro::Task<std::optional<QString>> pickOpenFile(QWidget* parent, QString title, QStringList extensions);
    static QCoro::Task<std::optional<QString>> pickSavePath(QWidget* parent, QString title, QString suggestedName);
    static QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent);

    // The suffix of a picked file for a copy of our own: from the file name only (not the
    // folders), lower-cased, kept when it is 1 to 5 letters or digits, else "jpg".
    static QString imageSuffix(const QString& path);
    // Copies a picked image into `folder` (made when missing) as stem + "." + its suffix and
    // returns the new path. Throws std::runtime_error when that fails or the name would leave
    // the folder.
    static QString copyImageInto(const QString& picked, const QString& folder, const QString& stem);
};
