#pragma once

#include <QString>
#include <QStringList>

// The faces the program ships for systems that lack them (Windows has no Noto): the font files
// of a folder join the application's fonts, and the families among them other than the interface
// family become its fallbacks, so Arabic, Devanagari and CJK text and emoji written in Noto Sans
// find their glyphs.
class BundledFonts {
public:
    // This platform's bundled faces: on Windows those of "fonts" in the data folder; elsewhere
    // none (the system's Noto serves).
    static void load();
    // Loads every .ttf, .otf and .ttc file of `folder`, in name order; the families loaded.
    static QStringList loadFolder(const QString& folder);
    // The fallbacks of `family` given the families loaded: the others but the monospace face, in
    // their order, emoji faces last.
    static QStringList fallbacksFor(const QString& family, const QStringList& loaded);
};
