/*
 * Checks how LocaleScope finds the LocaleController for a widget. A scope hosted on a widget
 * covers that widget and its children, and a scope with no host covers everything else. A newer
 * host-less scope covers an older one until it is destroyed, and with no scope at all, lookups
 * read English. Scopes also set the application's default locale and layout direction. A language
 * change reaches views bound with LocaleBinding through their retranslate callback.
 */
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"

using tavix::test::await;
using tavix::test::spinUntil;

// A scope changes the application's locale and direction; each test puts them back.
class LocaleScopeTest : public tavix::test::TempHomeTest {
protected:
    // The locale and direction are captured after the base setup, so TearDown can restore them
    // before the base teardown runs.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_locale = QLocale();
        m_direction = QGuiApplication::layoutDirection();
    }
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(m_direction);
        QLocale::setDefault(m_locale);
        TempHomeTest::TearDown();
    }

private:
    QLocale m_locale;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
};

TEST_F(LocaleScopeTest, AViewWithoutAScopeReadsEnglish)
{
    QWidget view;
    EXPECT_EQ(LocaleScope::maybeOf(&view), nullptr);
    // of() requires a scope and throws where maybeOf() returns null, while codeOf() accepts even a
    // null widget.
    EXPECT_THROW(LocaleScope::of(&view), std::logic_error);
    EXPECT_EQ(LocaleScope::codeOf(&view), QStringLiteral("en"));
    EXPECT_EQ(LocaleScope::codeOf(nullptr), QStringLiteral("en"));
    EXPECT_EQ(L::of(&view, Texts::cancel), QStringLiteral("Cancel"));
}

TEST_F(LocaleScopeTest, TheNearestScopeAboveAViewWins)
{
    LocaleController appWide{homeStore()};
    LocaleController rooted{homeStore()};
    rooted.setCode("de");
    auto root = std::make_unique<QWidget>();
    auto* child = new QLabel(root.get());
    QWidget outside;

    // The scope is created with new and owned by its host widget, so resetting root later destroys
    // it.
    new LocaleScope(&rooted, root.get());
    EXPECT_EQ(LocaleScope::maybeOf(child), &rooted);
    EXPECT_EQ(LocaleScope::maybeOf(root.get()), &rooted);
    EXPECT_EQ(LocaleScope::maybeOf(&outside), nullptr);

    // With a null host this scope covers widgets outside any hosted scope, but the hosted scope is
    // nearer to child and still wins there.
    auto appScope = std::make_unique<LocaleScope>(&appWide, nullptr);
    EXPECT_EQ(LocaleScope::maybeOf(child), &rooted);
    EXPECT_EQ(&LocaleScope::of(&outside), &appWide);
    EXPECT_EQ(LocaleScope::codeOf(child), QStringLiteral("de"));

    root.reset(); // the scope goes with its host
    appScope.reset();
    EXPECT_EQ(LocaleScope::maybeOf(&outside), nullptr);
}

TEST_F(LocaleScopeTest, ASecondScopeOnOneHostCoversTheFirstUntilItGoes)
{
    LocaleController arabic{homeStore()};
    arabic.setCode("ar");
    LocaleController english{homeStore()};
    QWidget view;
    // Neither scope has a host. The later one, second, takes over lookup and direction for its
    // lifetime.
    LocaleScope first(&arabic, nullptr);
    int changes = 0;
    QObject::connect(&first, &LocaleScope::changed, [&] { ++changes; });
    {
        LocaleScope second(&english, nullptr);
        EXPECT_EQ(LocaleScope::codeOf(&view), QStringLiteral("en"));
        EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }
    EXPECT_EQ(LocaleScope::maybeOf(&view), &arabic) << "the first scope is in force again";
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // The first scope's changed signal is emitted once over the second scope's life.
    EXPECT_EQ(changes, 1);
}

TEST_F(LocaleScopeTest, AChangeRetranslatesViewsAndArabicRunsRightToLeft)
{
    LocaleController controller{homeStore()};
    LocaleScope scope(&controller, nullptr);

    QWidget window;
    auto* label = new QLabel(&window);
    int translations = 0;
    QString shownCode;
    // attach runs the callback once right away, then again after each language change.
    LocaleBinding::attach(label, [&] {
        ++translations;
        shownCode = LocaleScope::codeOf(label);
        PlainText::set(label, L::of(label, Texts::cancel));
    });
    EXPECT_EQ(translations, 1);
    EXPECT_EQ(label->text(), QStringLiteral("Cancel"));

    controller.setCode("ar");
    // Direction and default locale change at once inside setCode. The retranslation arrives later,
    // so the test spins the event loop until it has run.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(QLocale().language(), QLocale::Arabic);
    ASSERT_TRUE(spinUntil([&] { return translations >= 2; }));
    EXPECT_EQ(shownCode, QStringLiteral("ar"));
    // Only non-empty text is checked, since the Arabic text comes from the built-in table.
    EXPECT_FALSE(label->text().isEmpty());

    controller.setCode("en");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    ASSERT_TRUE(spinUntil([&] { return shownCode == QStringLiteral("en"); }));
}
