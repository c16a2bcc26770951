/*
 * Drives the first-run guide on a fresh root to enter a server address. It then opens the server
 * section of the settings page and checks that the section lists that server and marks it as the
 * default. Saving a second address must add it without moving the default. named finds one
 * descendant by object name; shown returns only the visible matches.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "RootFixture.h"
#include "app/navigation/NavigationShell.h"
#include "screens/onboarding/OnboardingDialog.h"
#include "services/store/PrefKeys.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/text/OptionalText.h"

using tavix::test::spinUntil;

namespace {

class FirstRunServerTest : public RootFixture {
protected:
    template <typename T = QWidget>
    T* named(QWidget* inside, const char* name) const
    {
        // A null container gives null instead of searching.
        return inside ? inside->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // What the section shows now: parts of an earlier build may wait for their deletion.
    template <typename T = QWidget>
    static QList<T*> shown(QWidget* inside, const char* name)
    {
        QList<T*> out;
        for (T* w : inside->findChildren<T*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                out.append(w);
        }
        return out;
    }
};

// The settings page is made before the guide ends: the server section must show what the guide
// stored, and saving from it must keep the guide's server as the default.
TEST_F(FirstRunServerTest, TheServerSectionShowsTheServerTheFirstRunGuideStored)
{
    makeRoot();
    // The guide must be shown and the shell's pages built before any step is taken.
    ASSERT_TRUE(spinUntil([this] { return window->findChild<OnboardingDialog*>() != nullptr; }, 10000));
    auto* guide = window->findChild<OnboardingDialog*>();
    ASSERT_TRUE(spinUntil([this] { return root->shell()->pagesBuilt(); }, 5000));
    auto* next = named<QAbstractButton>(guide, "onboardingMain");
    ASSERT_NE(next, nullptr);
    next->click(); // to the music folder
    next->click(); // to the music server
    auto* field = named<QLineEdit>(guide, "onboardingServerField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(spinUntil([field] { return field->isVisible(); }, 3000));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("127.0.0.1:4533"));
    next->click(); // to the last step
    next->click(); // start
    // An overlay count of zero means the guide has closed.
    ASSERT_TRUE(spinUntil([this] { return Overlays::count(window) == 0; }, 5000));
    const QString address = QStringLiteral("http://127.0.0.1:4533");
    ASSERT_EQ(homeSettings().servers().getDefaultServer(), std::optional<QString>(address));

    // Tab 4 is the page that page(4) returns below.
    root->setCurrentTab(4);
    root->settingsSection()->set(QStringLiteral("server"));
    QWidget* settings = root->shell()->page(4);
    QWidget* pane = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            pane = named(settings, "settingsPane_server");
            return pane && pane->isVisible();
        },
        5000));
    auto* addressField = named<QLineEdit>(settings, "settingsServerAddress");
    ASSERT_NE(addressField, nullptr);
    // The field may fill after the pane shows, so its text is polled for up to 2 s; the message
    // prints what it held.
    EXPECT_TRUE(spinUntil([&] { return addressField->text() == address; }, 2000)) << addressField->text().toStdString();
    EXPECT_TRUE(spinUntil([&] { return shown(pane, "savedServer").size() == 1; }, 2000))
        << "the guide's server is listed";
    EXPECT_TRUE(shown(pane, "noSavedServers").isEmpty());
    const QList<QAbstractButton*> isDefault = shown<QAbstractButton>(pane, "serverDefault");
    ASSERT_EQ(isDefault.size(), 1);
    EXPECT_EQ(isDefault.first()->text(), QStringLiteral("Default"));

    // Saving another address keeps the guide's server as the default.
    addressField->setFocus();
    // selectAll makes the typed text replace the old address.
    addressField->selectAll();
    QTest::keyClicks(addressField, QStringLiteral("127.0.0.1:4600"));
    const QList<QAbstractButton*> save = shown<QAbstractButton>(pane, "serverSave");
    ASSERT_EQ(save.size(), 1);
    save.first()->click();
    // Two saved servers confirm the save went through before the default is checked.
    ASSERT_TRUE(spinUntil([&] { return homeSettings().servers().getSavedServers().size() == 2; }, 2000));
    EXPECT_EQ(homeSettings().servers().getDefaultServer(), std::optional<QString>(address));
    EXPECT_EQ(homeSettings().servers().getServerAddress(), QStringLiteral("http://127.0.0.1:4600"));
    EXPECT_TRUE(spinUntil([&] { return shown(pane, "savedServer").size() == 2; }, 2000));
}

} // namespace
