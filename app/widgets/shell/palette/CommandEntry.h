#pragma once

#include <QList>
#include <QString>
#include <functional>

// What a palette entry stands for: it picks the entry's icon, and only actions are offered
// before anything is typed.
enum class CommandKind { Action, Song, Artist, Album, Playlist };

// One command of the palette: ranked by its title and subtitle, run by choosing it.
struct CommandEntry {
    CommandKind kind = CommandKind::Action;
    QString title;
    QString subtitle;
    std::function<void()> run;
};

using CommandList = QList<CommandEntry>;
