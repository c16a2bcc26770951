/*
 * Drives the settings page from the SettingsPageTest fixture through its narrow and wide layouts,
 * back navigation, section holder, menu header and tiles, first load, link opening and menu
 * geometry in each language. Each test that touches `page` calls make first. The holder `section`,
 * `locale` and `settings` come from the fixture. The link test routes http and https to a
 * UrlCatcher and removes those handlers before asserting, so later tests open nothing.
 */
#include <QDesktopServices>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include "SettingsPageFixture.h"
#include "screens/settings/SettingsMenu.h"
#include "widgets/settings/AccountAvatar.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

using namespace tavix::test;

namespace {

using S = SettingsSection;

class SettingsScreenTest : public SettingsPageTest {};

// 759 is one pixel under the switch and 760 is exactly on it. Narrow hides the content stack; wide
// shows the menu and the account pane side by side, with the same title and no back button.
TEST_F(SettingsScreenTest, TheLayoutTurnsWideAtSevenHundredSixtyAndWideShowsAccountWithNothingSelected)
{
    make(759);
    EXPECT_FALSE(page->isWide());
    EXPECT_TRUE(page->menu()->isVisible());
    EXPECT_FALSE(page->findChild<QStackedWidget*>(QStringLiteral("settingsContent"))->isVisible());
    EXPECT_EQ(page->titleText(), en(Texts::settings_title));
    EXPECT_FALSE(page->backShown());

    page->resize(760, 700);
    EXPECT_TRUE(page->isWide());
    // Wide mode with nothing chosen still needs a pane. The effective section falls back to
    // account, which is also the highlighted tile.
    EXPECT_EQ(page->selected(), std::nullopt);
    EXPECT_EQ(page->effectiveSection(), S::account);
    EXPECT_EQ(page->menu()->highlighted(), S::account);
    EXPECT_TRUE(page->menu()->isVisible());
    EXPECT_TRUE(page->pane(S::account)->isVisible());
    EXPECT_EQ(page->titleText(), en(Texts::settings_title));
    EXPECT_FALSE(page->backShown());
    // A back request leaves a wide page.
    EXPECT_FALSE(page->handleBack());
}

TEST_F(SettingsScreenTest, NarrowBackButtonEscapeAndTheMouseBackReturnToTheMenu)
{
    make(600);
    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("settingsBack"));
    // Each way of going back is a named action, so one loop checks all three and SCOPED_TRACE
    // names the one that fails.
    struct Way {
        const char* name;
        std::function<void()> go;
    };
    const Way ways[] = {
        {"back button", [&] { back->click(); }},
        {"escape", [&] { QTest::keyClick(page, Qt::Key_Escape); }},
        {"mouse back", [&] { QTest::mouseClick(page, Qt::BackButton); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Selecting library at the start of each pass restores the same detail view, whichever way
        // closed the previous one.
        page->select(S::library);
        EXPECT_TRUE(page->backShown());
        EXPECT_TRUE(back->isVisible());
        EXPECT_EQ(page->titleText(), en(Texts::set_library));
        EXPECT_FALSE(page->menu()->isVisible());
        way.go();
        EXPECT_EQ(page->selected(), std::nullopt);
        EXPECT_TRUE(page->menu()->isVisible());
        EXPECT_FALSE(back->isVisible());
    }
    // With the menu shown, the back request leaves the page.
    EXPECT_FALSE(page->handleBack());
}

// The holder acts as a one-shot request. Each set is handled at once: a known name opens its
// section, and the holder is emptied whether or not the name was known.
TEST_F(SettingsScreenTest, ANameInTheHolderOpensItsSectionAndTheHolderIsClearedAtOnce)
{
    make(1000);
    section->set(QStringLiteral("server"));
    EXPECT_EQ(page->selected(), S::server);
    EXPECT_EQ(section->value(), std::nullopt);
    // Moving to help first shows that the second set really switches sections.
    page->select(S::help);
    section->set(QStringLiteral("server"));
    EXPECT_EQ(page->selected(), S::server);
    EXPECT_EQ(section->value(), std::nullopt);
    // An unknown name leaves server selected.
    section->set(QStringLiteral("nonsense"));
    EXPECT_EQ(page->selected(), S::server);
    EXPECT_EQ(section->value(), std::nullopt);
}

TEST_F(SettingsScreenTest, TheHeaderAsksToSignInWhenNobodyIsAndTheMenuTapsSelect)
{
    make(1000);
    auto* header = page->menu()->findChild<TapPanel*>(QStringLiteral("settingsAccountHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->findChild<QLabel*>(QStringLiteral("settingsHeaderTitle"))->text(), en(Texts::account_sign_in));
    EXPECT_EQ(
        header->findChild<QLabel*>(QStringLiteral("settingsHeaderSubtitle"))->text(), en(Texts::settings_signin_sub));
    EXPECT_TRUE(header->findChild<AccountAvatar*>()->letter().isEmpty());
    auto* tile = page->menu()->findChild<TapPanel*>(QStringLiteral("settingsMenu_appearance"));
    ASSERT_NE(tile, nullptr);
    Q_EMIT tile->tapped();
    EXPECT_EQ(page->selected(), S::appearance);
    EXPECT_EQ(page->menu()->highlighted(), S::appearance);
}

TEST_F(SettingsScreenTest, AvatarLettersAndTheFirstLoad)
{
    // Empty and blank names fall back to "?". Otherwise the first letter is upper-cased, e.g.
    // "ayşe" gives "A".
    EXPECT_EQ(AccountAvatar::letterFor(QString()), QStringLiteral("?"));
    EXPECT_EQ(AccountAvatar::letterFor(QStringLiteral("  ")), QStringLiteral("?"));
    EXPECT_EQ(AccountAvatar::letterFor(QStringLiteral("ayşe")), QStringLiteral("A"));
    // The song file and its library record exist before make, so the first load already reports
    // the music folder and one song, without polling.
    put(inMusic(QStringLiteral("a.mp3")));
    settings.records().addLocalSong(LocalSong{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("X"),
        QStringLiteral("Y"), inMusic(QStringLiteral("a.mp3"))});
    make(1000);
    EXPECT_EQ(page->state().folderPath, music);
    EXPECT_EQ(page->state().songCount, 1);
    EXPECT_FALSE(page->isPolling());
    // The app version may arrive after make returns, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return !page->state().appVersion.isEmpty(); }));
}

TEST_F(SettingsScreenTest, OnlyValidWebAddressesCanBeOpenedAndBothPrivacyLinksOpenOneAddress)
{
    // Only a web address with a host passes. The file scheme, a script scheme and an https address
    // with no host are all refused.
    EXPECT_TRUE(SettingsScreen::canOpen(QStringLiteral("https://example.org/x")));
    EXPECT_FALSE(SettingsScreen::canOpen(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(SettingsScreen::canOpen(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(SettingsScreen::canOpen(QStringLiteral("https://")));
    EXPECT_TRUE(SettingsScreen::privacyUrl().endsWith(QStringLiteral("/privacy")));

    // Routing both web schemes to the catcher records each open instead of launching a browser.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    make(1000);
    page->select(S::help);
    Q_EMIT find<TapPanel>(S::help, QStringLiteral("helpPrivacy"))->tapped();
    page->select(S::about);
    Q_EMIT find<TapPanel>(S::about, QStringLiteral("aboutPrivacy"))->tapped();
    Q_EMIT find<TapPanel>(S::about, QStringLiteral("aboutWebsite"))->tapped();
    Q_EMIT find<TapPanel>(S::help, QStringLiteral("chatCard"))->tapped();
    // The handlers are removed before any assertion can end the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // Four taps, in order: two privacy links, the website and the chat card. Both privacy taps
    // must give the same address.
    ASSERT_EQ(catcher.opened.size(), 4);
    EXPECT_EQ(catcher.opened[0], QUrl(SettingsScreen::privacyUrl()));
    EXPECT_EQ(catcher.opened[1], catcher.opened[0]);
    EXPECT_EQ(catcher.opened[2], QUrl(SettingsScreen::websiteUrl));
    EXPECT_EQ(catcher.opened[3], QUrl(SettingsScreen::chatInviteUrl));
    EXPECT_EQ(message(), QString());
}

// The menu's column is 290 wide in every language: a long section title is cut inside its tile,
// whose chevron stays clear of the scroll bar.
TEST_F(SettingsScreenTest, EveryMenuTileStaysInsideTheColumnInEveryLanguage)
{
    make(1000);
    QScrollArea* menu = page->menu();
    // Switching language is asynchronous. The loop waits for the new code, then lets events run 50
    // ms more so layout settles before anything is measured.
    for (const char* code : {"en", "de", "tr", "fr", "es", "pt", "ru", "ja", "zh", "hi", "ar"}) {
        SCOPED_TRACE(code);
        locale->setCode(QLatin1String(code));
        ASSERT_TRUE(spinUntil([&] { return locale->code() == QLatin1String(code); }));
        // A predicate that never holds just makes spinUntil run events for the given time.
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(menu->width(), SettingsStyle::menuWidth);
        const QRect view = menu->viewport()->rect();
        EXPECT_LE(menu->widget()->width(), view.width());
        for (SettingsSection s : allSettingsSections()) {
            auto* tile = menu->findChild<TapPanel*>(QStringLiteral("settingsMenu_") + settingsSectionMeta(s).name);
            ASSERT_NE(tile, nullptr);
            const std::string name = settingsSectionMeta(s).name.toStdString();
            // Tile rectangles are mapped into viewport coordinates so they can be compared
            // directly with the visible area.
            const QRect placed(tile->mapTo(menu->viewport(), QPoint(0, 0)), tile->size());
            EXPECT_GE(placed.left(), view.left()) << name;
            EXPECT_LE(placed.right(), view.right()) << name;
            auto* title = tile->findChild<ElidedText*>(QStringLiteral("settingsMenuTitle"));
            ASSERT_NE(title, nullptr);
            // The elided title must end within the tile's contents rect, so a long title is cut
            // rather than pushed outward.
            EXPECT_LE(title->geometry().right(), tile->contentsRect().right()) << name;
        }
    }
    locale->setCode(QStringLiteral("en"));
}

} // namespace
