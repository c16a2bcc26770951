/*
 * Tests the server and language panes of the settings page. The server tests cover the connection
 * test against a fake music server, saving an address from the field, the add-server dialog,
 * choosing the default and removing servers. The language test covers switching the app language.
 * Dialogs are answered by zero-delay timers queued before the pane method that opens them. Each
 * timer fires inside that method's await, finds the top overlay and fills it in or dismisses it.
 */
#include <QLineEdit>
#include <QPushButton>

#include "SettingsPageFixture.h"
#include "fakes/FakeMusicServer.h"
#include "screens/settings/panes/ServerPane.h"
#include "services/store/PreferencesStore.h"
#include "widgets/settings/TapPanel.h"
#include "services/store/PrefKeys.h"

using namespace tavix::test;

namespace {

using S = SettingsSection;

class ServerAndLanguageTest : public SettingsPageTest {
protected:
    // Selects the server section, then takes its pane cast to ServerPane.
    ServerPane* server()
    {
        page->select(S::server);
        return paneOf<ServerPane>(S::server);
    }
    // Answers the next dialog: its two fields, then add or cancel.
    void answerAddDialog(const QString& name, const QString& address, bool add)
    {
        // The timer is queued before addSavedServer is awaited, so by the time it fires the dialog
        // is the top overlay.
        QTimer::singleShot(0, [=, this] {
            QWidget* dialog = overlay();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("addServerName"))->setText(name);
            dialog->findChild<QLineEdit*>(QStringLiteral("addServerAddress"))->setText(address);
            if (add)
                dialog->findChild<QPushButton*>(QStringLiteral("addServerConfirm"))->click();
            else
                Overlays::dismissTop(window.get());
        });
    }
    void answerConfirm(bool yes)
    {
        QTimer::singleShot(0, [=, this] {
            QWidget* dialog = overlay();
            ASSERT_NE(dialog, nullptr);
            // Finds the delete or cancel button by its English text and clicks it.
            click(buttonWithText(dialog, en(yes ? Texts::delete_ : Texts::cancel)));
        });
    }
};

TEST_F(ServerAndLanguageTest, TheTestReportsOkFailAndFailForAnEmptyField)
{
    FakeMusicServer fake;
    make();
    ServerPane* pane = server();
    struct Case {
        const char* name;
        QString address;
        int status;
        TextKey expected;
    };
    // The cases run in this order. The 503 reply is only installed for the last case, so the
    // earlier cases get the fake server's default answer. An address of only spaces fails even
    // though the server would answer 200.
    const Case cases[] = {
        {"answers", fake.baseUrl(), 200, Texts::server_test_ok},
        {"empty", QStringLiteral("  "), 200, Texts::server_test_fail},
        {"fails", fake.baseUrl(), 503, Texts::server_test_fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status != 200)
            fake.peer().on("GET", QStringLiteral("/api/health")).reply(c.status);
        page->addressField()->setText(c.address);
        pane->findChild<QPushButton*>(QStringLiteral("serverTest"))->click();
        // The test runs in the background, so the message is checked only once testing is false.
        ASSERT_TRUE(spinUntil([&] { return !page->state().testing; }));
        EXPECT_EQ(message(), en(c.expected));
    }
}

TEST_F(ServerAndLanguageTest, SaveStoresTheAddressAndMakesItDefaultOnlyWithoutOne)
{
    make();
    ServerPane* pane = server();
    // An address of only spaces saves nothing and shows no message.
    page->addressField()->setText(QStringLiteral("   "));
    pane->saveServer();
    EXPECT_TRUE(settings.servers().getSavedServers().isEmpty());
    EXPECT_EQ(message(), QString());

    // Spaces are trimmed before saving. The first saved server becomes the default, because there
    // was none.
    page->addressField()->setText(QStringLiteral(" http://10.0.0.2:8080 "));
    pane->saveServer();
    EXPECT_EQ(message(), en(Texts::server_saved));
    ASSERT_TRUE(spinUntil([&] { return page->state().savedServers.size() == 1; }));
    EXPECT_EQ(settings.servers().getServerAddress(), QStringLiteral("http://10.0.0.2:8080"));
    EXPECT_EQ(page->state().defaultServer, QStringLiteral("http://10.0.0.2:8080"));

    // A second save adds a server but keeps the first one as the default.
    page->addressField()->setText(QStringLiteral("http://10.0.0.3:8080"));
    pane->saveServer();
    ASSERT_TRUE(spinUntil([&] { return page->state().savedServers.size() == 2; }));
    EXPECT_EQ(page->state().defaultServer, QStringLiteral("http://10.0.0.2:8080"));
    // The field keeps what was typed.
    EXPECT_EQ(page->addressField()->text(), QStringLiteral("http://10.0.0.3:8080"));
}

TEST_F(ServerAndLanguageTest, TheDialogAddsNamedServersAndDeletingTheDefaultLeavesNone)
{
    make();
    ServerPane* pane = server();
    // A name of only spaces is replaced by the address. A server added from the dialog is not made
    // the default.
    answerAddDialog(QStringLiteral("   "), QStringLiteral("http://10.0.0.9:8080"), true);
    await(pane->addSavedServer());
    ASSERT_EQ(settings.servers().getSavedServers().size(), 1);
    EXPECT_EQ(settings.servers().getSavedServers()[0].name, settings.servers().getSavedServers()[0].url);
    EXPECT_EQ(settings.servers().getDefaultServer(), std::nullopt);
    EXPECT_EQ(message(), en(Texts::server_saved));

    // A blank address is refused and a cancelled dialog adds nothing, so the list still holds one
    // server.
    answerAddDialog(QStringLiteral("Den"), QStringLiteral("  "), true);
    await(pane->addSavedServer());
    answerAddDialog(QStringLiteral("Den"), QStringLiteral("http://10.0.0.7:8080"), false);
    await(pane->addSavedServer());
    EXPECT_EQ(settings.servers().getSavedServers().size(), 1);

    const QString url = settings.servers().getSavedServers()[0].url;
    // Setting the same default twice keeps it as both the page's default and the current server
    // address.
    pane->setDefaultServer(url);
    pane->setDefaultServer(url);
    EXPECT_EQ(page->state().defaultServer, url);
    EXPECT_EQ(settings.servers().getServerAddress(), url);

    // Cancelling the confirmation keeps the server. Confirming removes it, clears the default and
    // shows the no-saved-servers label.
    answerConfirm(false);
    await(pane->removeServer(url));
    EXPECT_EQ(settings.servers().getSavedServers().size(), 1);
    answerConfirm(true);
    await(pane->removeServer(url));
    EXPECT_TRUE(settings.servers().getSavedServers().isEmpty());
    EXPECT_FALSE(page->state().defaultServer.value_or(QString()).size());
    EXPECT_NE(pane->findChild<QLabel*>(QStringLiteral("noSavedServers")), nullptr);

    // The next Save makes its address the default again.
    page->addressField()->setText(QStringLiteral("http://10.0.0.4:8080"));
    // With no default left, Save makes the saved address the default again.
    pane->saveServer();
    EXPECT_EQ(settings.servers().getDefaultServer(), QStringLiteral("http://10.0.0.4:8080"));
}

TEST_F(ServerAndLanguageTest, TheCurrentLanguageStoresNothingAndAnotherSwitches)
{
    make();
    page->select(S::language);
    auto* english = find<TapPanel>(S::language, QStringLiteral("language_en"));
    ASSERT_NE(english, nullptr);
    // Tapping the language already in use stores nothing.
    Q_EMIT english->tapped();
    QCoreApplication::processEvents();
    EXPECT_FALSE(homeStore().contains(PrefKeys::appLanguage.name));
    Q_EMIT find<TapPanel>(S::language, QStringLiteral("language_de"))->tapped();
    // Switching to German happens after the tap is handled, and the choice is stored.
    ASSERT_TRUE(spinUntil([&] { return locale->code() == QStringLiteral("de"); }));
    EXPECT_EQ(homeStore().find(PrefKeys::appLanguage), QStringLiteral("de"));
    // English is set back so that later tests read English texts.
    locale->setCode(QStringLiteral("en"));
}

} // namespace
