#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Asks for a playlist's folder: a field holding `current` (empty: no folder) and one chip per
// existing folder name that puts the name into the field. The field's text on "save", none
// when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askPlaylistFolder(QWidget* context, QString current, QStringList folders);
