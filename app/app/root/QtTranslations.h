#pragma once

#include <QString>

class QTranslator;

// Loads Qt's own texts (standard buttons, dialogs, text-field menus) in the language `code` names
// ("ar", "pt", "zh", ...) from Qt's translations folder: Qt's files carry a territory for some
// languages (qtbase_pt_BR, qtbase_zh_CN), so the file is found through the language's locale.
// False when Qt has none for it.
bool loadQtTranslations(QTranslator& translator, const QString& code);
