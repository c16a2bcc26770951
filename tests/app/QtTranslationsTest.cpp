#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

#include "app/root/QtTranslations.h"

namespace {

// Every language of the app for which Qt has its own texts, some of them in files named with a
// territory (pt_BR, zh_CN): the standard Cancel button is in that language.
TEST(QtTranslationsTest, QtsOwnTextsLoadForEveryLanguageQtHas)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QDir(folder).exists(QStringLiteral("qtbase_de.qm")))
        GTEST_SKIP() << "no Qt translations in " << folder.toStdString() << " (qt6-translations-l10n)";
    const struct {
        const char* code;
        const char* cancel;
    } languages[] = {
        {"ar", "ألغِ"},
        {"de", "Abbrechen"},
        {"es", "Cancelar"},
        {"fr", "Annuler"},
        {"ja", "キャンセル"},
        {"pt", "Cancelar"},
        {"ru", "Отмена"},
        {"tr", "İptal"},
        {"zh", "取消"},
    };
    for (const auto& language : languages) {
        QTranslator translator;
        ASSERT_TRUE(loadQtTranslations(translator, QString::fromLatin1(language.code))) << language.code;
        EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QString::fromUtf8(language.cancel))
            << language.code;
    }
    QTranslator none;
    EXPECT_FALSE(loadQtTranslations(none, QStringLiteral("hi")));
}

} // namespace
