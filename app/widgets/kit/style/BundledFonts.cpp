/*
 * loadFolder adds a folder's font files to the application's font database and gathers their
 * families, each once, in load order. fallbacksFor then keeps the families other than the
 * interface and monospace faces, scripts before emoji. Those become substitutions for the
 * interface family.
 */
#include "widgets/kit/style/BundledFonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include "widgets/kit/style/Fonts.h"

QStringList BundledFonts::loadFolder(const QString& folder)
{
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files, QDir::Name);
    QStringList families;
    for (const QString& file : files) {
        // A file the database rejects gives a negative id and is skipped; the other files still
        // load.
        const int id = QFontDatabase::addApplicationFont(QDir(folder).filePath(file));
        if (id < 0)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    const QStringList fallbacks = fallbacksFor(Fonts::family, families);
    // With no other family loaded, no substitution is installed.
    if (!fallbacks.isEmpty())
        QFont::insertSubstitutions(Fonts::family, fallbacks);
    return families;
}

QStringList BundledFonts::fallbacksFor(const QString& family, const QStringList& loaded)
{
    QStringList scripts;
    QStringList emoji;
    for (const QString& name : loaded) {
        // Names compare case-insensitively. Example: loaded A, "X Emoji", B, A (besides the
        // interface face) gives A, B, "X Emoji".
        if (name.compare(family, Qt::CaseInsensitive) == 0 || name.compare(Fonts::monoFamily, Qt::CaseInsensitive) == 0
            || scripts.contains(name) || emoji.contains(name))
            continue;
        // An emoji face also maps digits, "#", "*" and joiners: it comes after every script's.
        (name.contains(QLatin1String("Emoji"), Qt::CaseInsensitive) ? emoji : scripts).append(name);
    }
    return scripts + emoji;
}
