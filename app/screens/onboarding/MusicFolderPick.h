#pragma once

#include <QCoroTask>
#include <QString>

#include "services/common/FolderWriteCheck.h"
#include "services/store/SettingsService.h"

class QWidget;

// The outcome of choosing a new music folder.
enum class MusicFolderPick { cancelled, notWritable, changed };

// Asks for a folder, checks that a file can be written in it and makes it the music folder.
// Cancelling (or a failing picker) changes nothing; a folder that cannot be written, or a
// store that refuses the new setting, keeps the old folder. The folder is not rescanned here:
// callers do that.
QCoro::Task<MusicFolderPick> pickMusicFolder(SettingsService settings, QWidget* parent = nullptr);
