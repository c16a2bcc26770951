/*
 * Routes every file and folder pick through the nearest FileDialogs scope above the asking widget,
 * falling back to Qt's own dialog opened on the next event-loop turn. Each static pick looks up
 * the scope and calls its matching picker when one is set; otherwise it runs runDialogLater with a
 * start folder and a filter built from the extensions. Single-file picks take the first chosen
 * path, while the audio pick keeps all of them. Apart from dialogs, it derives a suffix for a
 * picked image and copies that image into a folder of the program's own.
 */
#include "widgets/common/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QCoroTimer>
#include <chrono>
#include <stdexcept>

#include "services/common/SafeFileName.h"
#include "services/common/ScopeLookup.h"

namespace {

// The nearest scope ScopeLookup finds from `parent`; it may be null, and then the pick uses the
// platform dialog.
const FileDialogs* scopeOf(const QWidget* parent)
{
    return ScopeLookup<FileDialogs>::nearest(parent);
}

// Qt's own dialog: opened in `folder`, dressed like the window it belongs to (a dialog window
// takes the program's dark field style from the window but not its palette, which left light
// text on a light field). The chosen paths, none when cancelled.
QStringList runDialog(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode, const QString& title,
    const QString& folder, const QString& filter, const QString& name = QString())
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setObjectName(QStringLiteral("tavixFileDialog"));
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!name.isEmpty())
        dialog.selectFile(name);
    // Without a parent the dialog keeps its default palette.
    if (parent)
        dialog.setPalette(parent->palette());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths = dialog.selectedFiles();
    // Empty entries are dropped, so firstOf never returns an empty path.
    paths.removeAll(QString());
    return paths;
}

// The first chosen path, or none when the dialog was cancelled or returned nothing.
std::optional<QString> firstOf(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    return paths.constFirst();
}

// The dialog opens once the event that asked for it has been handled: its loop, run inside that
// handling, would free what the handling still touches (a menu that deletes itself once closed).
// A parent gone by then counts as cancelled.
QCoro::Task<QStringList> runDialogLater(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
    QString title, QString folder, QString filter, QString name = QString())
{
    const QPointer<QWidget> guard(parent);
    // A zero-length sleep yields to the event loop, so the dialog opens only after the current
    // event handling has returned.
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
    // A null parent was asked for on purpose and does not count as gone; only a real parent
    // deleted during the wait cancels.
    if (parent && !guard)
        co_return QStringList();
    co_return runDialog(guard.data(), accept, mode, title, folder, filter, name);
}

// Builds a name filter from the extensions: {"mp3", "flac"} gives "*.mp3 *.flac", and an empty
// list gives an empty filter.
QString patternsFor(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return patterns.join(QLatin1Char(' '));
}

} // namespace

QString FileDialogs::startFolder(QStandardPaths::StandardLocation kind)
{
    // writableLocation can return an empty string or a path that is not a folder; both fall back
    // to the home folder.
    const QString folder = QStandardPaths::writableLocation(kind);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

// Parents itself to the host ScopeLookup picks for `host`, so views below can find it and it is
// deleted with that host.
FileDialogs::FileDialogs(QObject* host) : QObject(ScopeLookup<FileDialogs>::hostFor(host))
{}

FileDialogs::~FileDialogs()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
}

QCoro::Task<std::optional<QString>> FileDialogs::pickFolder(QWidget* parent)
{
    // Only the nearest scope is asked: if it lacks this picker, the platform dialog opens even
    // when a farther scope has one.
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_folder) {
        auto picking = scope->m_folder(parent);
        co_return co_await std::move(picking);
    }
    auto picking = runDialogLater(parent, QFileDialog::AcceptOpen, QFileDialog::Directory, QString(),
        startFolder(QStandardPaths::MusicLocation), QString());
    co_return firstOf(co_await std::move(picking));
}

QCoro::Task<std::optional<QString>> FileDialogs::pickImage(QWidget* parent)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_image) {
        auto picking = scope->m_image(parent);
        co_return co_await std::move(picking);
    }
    auto picking = runDialogLater(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, QString(),
        startFolder(QStandardPaths::PicturesLocation),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    co_return firstOf(co_await std::move(picking));
}

QCoro::Task<std::optional<QString>> FileDialogs::pickOpenFile(QWidget* parent, QString title, QStringList extensions)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_open) {
        auto picking = scope->m_open(parent, title, extensions);
        co_return co_await std::move(picking);
    }
    auto picking = runDialogLater(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, title,
        startFolder(QStandardPaths::DocumentsLocation), patternsFor(extensions));
    co_return firstOf(co_await std::move(picking));
}

QCoro::Task<std::optional<QString>> FileDialogs::pickSavePath(QWidget* parent, QString title, QString suggestedName)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_save) {
        auto picking = scope->m_save(parent, title, suggestedName);
        co_return co_await std::move(picking);
    }
    auto picking = runDialogLater(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, title,
        startFolder(QStandardPaths::DocumentsLocation), QString(), suggestedName);
    co_return firstOf(co_await std::move(picking));
}

QCoro::Task<std::optional<QStringList>> FileDialogs::pickAudioFiles(QWidget* parent, QStringList extensions)
{
    const FileDialogs* scope = scopeOf(parent);
    if (scope && scope->m_audio) {
        auto picking = scope->m_audio(parent, extensions);
        co_return co_await std::move(picking);
    }
    auto picking = runDialogLater(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, QString(),
        startFolder(QStandardPaths::DownloadLocation), patternsFor(extensions));
    QStringList paths = co_await std::move(picking);
    // An empty list from a cancelled dialog becomes none, matching what the scope pickers answer
    // for a cancel.
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths;
}

QString FileDialogs::imageSuffix(const QString& path)
{
    // Examples: "/a.b/Cover.JPEG" gives "jpeg" and "x.tar.gz" gives "gz"; "photo", "photo." and
    // "photo.jpeg2000" all give "jpg".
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
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the image folder");
    const QString target = SafeFileName::inFolder(folder, stem + QLatin1Char('.') + imageSuffix(picked));
    // QFile::copy does not overwrite, so a target that already exists throws too; a picked folder
    // or a missing file throws before any copy is tried.
    if (!QFileInfo(picked).isFile() || !QFile::copy(picked, target))
        throw std::runtime_error("cannot copy the image");
    // Stored and shown as the system writes paths.
    return QDir::toNativeSeparators(target);
}
