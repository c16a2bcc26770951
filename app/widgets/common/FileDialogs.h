#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The platform's file dialogs behind one place: screens ask here. A scope on a host (the
// application object when none is given) replaces some of them for every view below it, as tests
// do with their own answers; a view with no scope above it gets the platform's dialogs.
class FileDialogs : public QObject {
    Q_OBJECT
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
    // One or more audio files with one of the extensions (without dots), or none when cancelled.
    using AudioPicker = std::function<QCoro::Task<std::optional<QStringList>>(QWidget* parent, QStringList extensions)>;

    explicit FileDialogs(QObject* host);
    ~FileDialogs() override;

    // An empty picker is the platform's dialog.
    void setImagePicker(ImagePicker picker) { m_image = std::move(picker); }
    void setOpenPicker(OpenPicker picker) { m_open = std::move(picker); }
    void setSavePicker(SavePicker picker) { m_save = std::move(picker); }
    void setFolderPicker(FolderPicker picker) { m_folder = std::move(picker); }
    void setAudioPicker(AudioPicker picker) { m_audio = std::move(picker); }

    // The dialog of the nearest scope above `parent`, else the platform's, which opens on the next
    // turn of the event loop, once the caller's event handling (a menu's click) has unwound.
    static QCoro::Task<std::optional<QString>> pickImage(QWidget* parent);
    static QCoro::Task<std::optional<QString>> pickOpenFile(QWidget* parent, QString title, QStringList extensions);
    static QCoro::Task<std::optional<QString>> pickSavePath(QWidget* parent, QString title, QString suggestedName);
    static QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent);
    // Opens in the user's downloads folder.
    static QCoro::Task<std::optional<QStringList>> pickAudioFiles(QWidget* parent, QStringList extensions);
    // Where the platform's dialogs open: the user's folder of that kind, or home without one
    // (never the folder the program was started in).
    static QString startFolder(QStandardPaths::StandardLocation kind);

    // The suffix of a picked file for a copy of our own: from the file name only (not the
    // folders), lower-cased, kept when it is 1 to 5 letters or digits, else "jpg".
    static QString imageSuffix(const QString& path);
    // Copies a picked image into `folder` (made when missing) as stem + "." + its suffix and
    // returns the new path. Throws std::runtime_error when that fails or the name would leave
    // the folder.
    static QString copyImageInto(const QString& picked, const QString& folder, const QString& stem);

private:
    ImagePicker m_image;
    OpenPicker m_open;
    SavePicker m_save;
    FolderPicker m_folder;
    AudioPicker m_audio;
};
