#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/store/SettingsService.h"

class QWidget;

// Adds one song to a playlist chosen in a bottom sheet (or to a new one) and says how it went
// in a short message. Nothing happens once `context` is no longer shown.
QCoro::Task<> showAddToPlaylistSheet(QWidget* context, SettingsService settings, QString songId);
// The same for several songs, added in the given order.
QCoro::Task<> showAddSongsToPlaylistSheet(QWidget* context, SettingsService settings, QStringList songIds);
// Asks for a playlist name: the text as entered (untrimmed), or none when cancelled.
// A non-empty `initial` makes it a rename.
QCoro::Task<std::optional<QString>> askPlaylistName(QWidget* context, QString initial = QString());
