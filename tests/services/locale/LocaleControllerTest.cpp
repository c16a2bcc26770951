/*
 * Checks the languages the app offers and how LocaleController reads, changes and stores the
 * chosen language in a temporary home's PreferencesStore. Loading resolves the stored code, or an
 * older boolean when no code is stored, and writes nothing back. setCode announces a change first
 * and stores it afterwards.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

#include "models/settings/AppLanguage.h"
#include "services/locale/LocaleController.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "services/store/PrefKeys.h"

using tavix::test::await;

class LocaleControllerTest : public tavix::test::TempHomeTest {
protected:
    PreferencesStore& store() { return homeStore(); }
};

TEST_F(LocaleControllerTest, OffersTheElevenLanguagesInPickerOrder)
{
    QStringList codes;
    for (const AppLanguage& language : AppLanguage::all())
        codes.append(language.code);
    EXPECT_EQ(codes,
        (QStringList{QStringLiteral("tr"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
            QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ar"),
            QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("hi")}));
    EXPECT_EQ(AppLanguage::all().at(7).ownName, QStringLiteral("العربية"));
    // Even before load(), a controller already reports English.
    EXPECT_EQ(LocaleController(homeStore()).code(), QStringLiteral("en"));
}

TEST_F(LocaleControllerTest, LoadsTheStoredCodeOrTheOlderBooleanAndWritesNothing)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<bool> english;
        const char* expected;
    };
    // A stored code that is not offered, or is empty, falls back to English, and the boolean is
    // then ignored. Only when no code is stored does a false boolean select Turkish.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "en"},
        {std::nullopt, false, "tr"},
        {std::nullopt, true, "en"},
        {QStringLiteral("it"), std::nullopt, "en"},
        {QStringLiteral("it"), false, "en"},
        {QStringLiteral(""), false, "en"},
        {QStringLiteral("de"), false, "de"},
        {QStringLiteral("ar"), std::nullopt, "ar"},
        {QStringLiteral("hi"), true, "hi"},
    };
    for (const Case& c : cases) {
        // All cases share one store, so both keys are cleared first to keep one case's values from
        // carrying into the next.
        store().remove(PrefKeys::appLanguage.name);
        store().remove(PrefKeys::appLanguageEnglish.name);
        if (c.stored)
            store().set(PrefKeys::appLanguage, *c.stored);
        if (c.english)
            store().set(PrefKeys::appLanguageEnglish, *c.english);

        LocaleController controller{homeStore()};
        QSignalSpy changed(&controller, &LocaleController::changed);
        controller.load();
        EXPECT_EQ(controller.code(), c.expected) << c.stored.value_or("-").toStdString();
        // load() emits changed once even when the result equals the starting English.
        EXPECT_EQ(changed.count(), 1);
        // Comparing with the case's own optional values shows that load() neither wrote the
        // resolved code nor removed the old boolean.
        EXPECT_EQ(store().find(PrefKeys::appLanguage), c.stored);
        EXPECT_EQ(store().find(PrefKeys::appLanguageEnglish), c.english);
    }
}

TEST_F(LocaleControllerTest, SetCodeAnnouncesBeforeItStoresAndIgnoresTheSameOrUnknownCode)
{
    LocaleController controller{homeStore()};
    QSignalSpy changed(&controller, &LocaleController::changed);

    // The current code, an unoffered code and an upper-case spelling are each ignored, with no
    // signal and nothing stored, so codes must match exactly.
    controller.setCode("en");
    controller.setCode("xx");
    controller.setCode("EN");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(store().contains(PrefKeys::appLanguage.name));

    std::optional<QString> storedWhenNotified;
    // This handler is connected after the spy and reads the store while changed is being
    // delivered. Seeing no stored value there proves the signal comes before the write.
    QObject::connect(&controller, &LocaleController::changed,
        [&] { storedWhenNotified = store().find(PrefKeys::appLanguage).value_or("(none)"); });
    controller.setCode("fr");
    EXPECT_EQ(controller.code(), "fr");
    EXPECT_EQ(controller.locale().language(), QLocale::French);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedWhenNotified, "(none)");
    EXPECT_EQ(store().find(PrefKeys::appLanguage), "fr");

    LocaleController reloaded{homeStore()};
    reloaded.load();
    EXPECT_EQ(reloaded.code(), "fr");
}
