#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The downloader panel's three dialogs.
namespace DownloaderDialogs {

// The legal notice. Informational: one "close" button, dismissible (true when closed with the
// button). With acceptance: "cancel" (false) and "I have read and agree" (true), not
// dismissible.
QCoro::Task<bool> disclaimer(QWidget* opener, QColor accent, bool requireAccept);
// Whether a collection's songs also become a playlist: none for cancel, false for "download
// only", true for "download + playlist". Not dismissible. `kind` "album" titles it an album.
QCoro::Task<std::optional<bool>> collection(QWidget* opener, QColor accent, QString name, QString kind);
// The daily limit (false) or collections-are-premium (true); true when Go Premium was pressed.
QCoro::Task<bool> limit(QWidget* opener, QColor accent, bool collections);

} // namespace DownloaderDialogs
