/*
 * Drives AccountDetailsScreen against the fake hosted service to check its two-column layout, the
 * header for the active account, privacy switches, profile saving, data export, account deletion
 * and session loss. Each test signs a user in, pushes the account screen and waits for the
 * security data through open, then acts through the page's widgets and reads what reached the
 * service with lastBody or requestsTo. Messages are read through the fixture's message helpers,
 * and closed reports the page closing.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "AccountScreensFixture.h"
#include "screens/accounts/AccountDetailsScreen.h"
#include "screens/accounts/AccountParts.h"
#include "screens/accounts/Regions.h"
#include "screens/accounts/RoleBadge.h"
#include "screens/accounts/SecurityCard.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/library/RecyclingList.h"

namespace tavix::test {
namespace {

class AccountDetailsTest : public AccountScreensTest {
protected:
    // The details page of a signed-in owner, its security data loaded.
    AccountDetailsScreen* open(const QString& id = QStringLiteral("u1"))
    {
        // Adds an owner user only when none with this id exists, so a test can set its user up
        // beforehand.
        if (!hosted->user(id)) {
            FakeUser& user = hosted->addUser(
                id, QStringLiteral("User ") + id, id + QStringLiteral("@example.com"), id, QStringLiteral("pw-") + id);
            user.role = QStringLiteral("owner");
        }
        signIn(*accounts, id);
        AccountScreen* page = push();
        AccountDetailsScreen* details = page->detailsScreen();
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(details);
        EXPECT_TRUE(
            spinUntil([details] { return details->securityData().has_value() && !details->securityLoading(); }));
        return details;
    }
    // Waiting until the page is no longer busy lets a running request finish before the page is
    // read.
    bool waitIdle(AccountDetailsScreen* page)
    {
        return spinUntil([page] { return !page->busy(); });
    }
    // Sizes the window and the stack together, then lets layout run before widths are read.
    void resizeTo(int width)
    {
        window->resize(width, 800);
        stack->setGeometry(0, 0, width, 800);
        settle();
    }
};

TEST_F(AccountDetailsTest, NineHundredWideShowsTwoColumnsAndOneLessShowsOne)
{
    AccountDetailsScreen* page = open();
    // Two columns at 900 and one at 899: the staff and security cards move from column 1 to 0, and
    // the form holding the save button stays in column 0.
    resizeTo(900);
    ASSERT_EQ(page->width(), 900);
    EXPECT_TRUE(page->wide());
    EXPECT_TRUE(page->staffCard()->isVisible());
    EXPECT_EQ(page->columnOf(page->staffCard()), 1);
    EXPECT_EQ(page->columnOf(page->securityCard()), 1);
    EXPECT_EQ(page->columnOf(page->saveButton()->parentWidget()), 0);
    resizeTo(899);
    EXPECT_FALSE(page->wide());
    EXPECT_EQ(page->columnOf(page->staffCard()), 0);
    EXPECT_EQ(page->columnOf(page->securityCard()), 0);

    // The staff card opens the admin console over the page.
    page->findChild<QAbstractButton*>(QStringLiteral("adm_open"))->click();
    EXPECT_EQ(stack->topName(), QStringLiteral("admin"));
}

TEST_F(AccountDetailsTest, TheHeaderFollowsTheActiveAccount)
{
    struct HeaderCase {
        const char* name;
        const char* username;
        const char* role;
        const char* avatar;
        bool handleShown;
    };
    // The avatar shows the name's first character in upper case, or ? for no name; the handle
    // shows only for a non-empty username. The last name starts with a four-byte UTF-8 character,
    // which the avatar must keep whole.
    const HeaderCase cases[] = {
        {"amira haddad", "amira", "admin", "A", true},
        {"", "", "user", "?", false},
        {"bob", "", "tester", "B", false},
        {"\xF0\x9D\x92\x9C"
         "lice",
            "al", "", "\xF0\x9D\x92\x9C", true},
    };
    // Later users are added and signed in by email while this page stays open, so each header must
    // follow the account switch without a reload.
    AccountDetailsScreen* page = open(QStringLiteral("u0"));
    int n = 0;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("h") + QString::number(++n);
        FakeUser& user = hosted->addUser(id, QString::fromUtf8(c.name), id + QStringLiteral("@example.com"),
            QString::fromUtf8(c.username), QStringLiteral("pw-") + id);
        user.role = QString::fromUtf8(c.role);
        signInByEmail(id);
        EXPECT_EQ(page->avatar()->text(), QString::fromUtf8(c.avatar));
        EXPECT_EQ(page->headerName()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(page->headerHandle()->isVisible(), c.handleShown);
        if (c.handleShown) {
            EXPECT_EQ(page->headerHandle()->text(), QStringLiteral("@") + QString::fromUtf8(c.username));
        }
        EXPECT_EQ(page->headerEmail()->text(), id + QStringLiteral("@example.com"));
        EXPECT_EQ(page->roleBadge()->role(), QString::fromUtf8(c.role));
        // Among these roles only admin shows the staff card.
        EXPECT_EQ(page->staffCard()->isVisible(), QByteArray(c.role) == "admin");
    }
    // A lone high surrogate is half a character, so the initial falls back to ?.
    EXPECT_EQ(AccountDetailsScreen::initialOf(QString(QChar(0xD835))), QStringLiteral("?")) << "never half a pair";
}

TEST_F(AccountDetailsTest, APrivacySwitchShowsWhatTheServiceHolds)
{
    AccountDetailsScreen* page = open();
    AccountSwitch* publicProfile = page->privacySwitch(QStringLiteral("publicProfile"));
    AccountSwitch* sharing = page->privacySwitch(QStringLiteral("shareActivity"));
    ASSERT_TRUE(publicProfile && sharing);
    // A switch shows the service's value, off here, and turns on only after the change has been
    // stored.
    EXPECT_FALSE(publicProfile->isOn());
    publicProfile->click();
    EXPECT_FALSE(sharing->isEnabled()) << "every switch waits while one change runs";
    ASSERT_TRUE(waitIdle(page));
    EXPECT_TRUE(publicProfile->isOn());
    EXPECT_EQ(hosted->user(QStringLiteral("u1"))->privacy.value(QStringLiteral("publicProfile")), QJsonValue(true));

    // Later privacy posts are refused with a 400 and an error text, which the page must show as
    // its message.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/privacy")))
        .replyJson(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("Not now.")}});
    sharing->click();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Not now.")));
    ASSERT_TRUE(waitIdle(page));
    EXPECT_FALSE(sharing->isOn()) << "a refused change is not shown as made";
    EXPECT_TRUE(publicProfile->isOn());
    EXPECT_EQ(lastBody(QStringLiteral("/api/me/privacy")).value(QStringLiteral("publicProfile")), QJsonValue(true))
        << "the whole map is sent";
}

TEST_F(AccountDetailsTest, SavingAfterClearingTheRegionSendsAnEmptyCountryAndKeepsUnlistedValues)
{
    // The user is made before open, so its country, a gender the picker may not list and an old
    // birthdate are what the page loads.
    FakeUser& user = hosted->addUser(QStringLiteral("u1"), QStringLiteral("Amira"), QStringLiteral("a@example.com"),
        QStringLiteral("u1"), QStringLiteral("pw-u1"));
    user.country = QStringLiteral("DE");
    user.gender = QStringLiteral("robot");
    user.birthdate = QStringLiteral("1066-10-14");
    AccountDetailsScreen* page = open();
    EXPECT_EQ(page->regionFlag()->text(), Regions::flag(QStringLiteral("DE")));
    EXPECT_EQ(page->genderBox()->currentText(), QStringLiteral("robot"));
    EXPECT_EQ(page->birthdateValue()->text(), QStringLiteral("1066-10-14"));

    // pickCountry is a coroutine; connecting it with an empty continuation lets it run while the
    // test works the region list it opens.
    QCoro::connect(page->pickCountry(), page, [] {});
    settle();
    auto* list = topChild<RecyclingList>("regionList");
    ASSERT_TRUE(list);
    // Row 0 of the list is the no-region entry, so the current region sits one row past its index
    // in Regions::codes.
    ASSERT_TRUE(list->rowAt(1 + int(Regions::codes().indexOf(QStringLiteral("DE"))))) << "opens at the current region";
    list->scrollToIndex(0);
    settle();
    auto* none = topChild<QAbstractButton>("region_none");
    ASSERT_TRUE(none);
    none->click();
    ASSERT_TRUE(spinUntil([page] { return page->region().isEmpty(); }));
    EXPECT_EQ(page->regionValue()->text(), en(Texts::not_set));
    EXPECT_EQ(page->regionFlag()->text(), Regions::flag(QString()));

    // The padded name must be sent trimmed; the cleared region goes out as an empty country rather
    // than being left out, and gender and birthdate go back as loaded.
    page->nameField()->setText(QStringLiteral("  Amira H  "));
    page->saveButton()->click();
    EXPECT_TRUE(waitForMessage(en(Texts::profile_saved)));
    const QJsonObject sent = lastBody(QStringLiteral("/api/me/update"));
    EXPECT_EQ(sent.value(QStringLiteral("name")), QJsonValue(QStringLiteral("Amira H")));
    EXPECT_EQ(sent.value(QStringLiteral("country")), QJsonValue(QString()));
    EXPECT_EQ(sent.value(QStringLiteral("gender")), QJsonValue(QStringLiteral("robot")));
    EXPECT_EQ(sent.value(QStringLiteral("birthdate")), QJsonValue(QStringLiteral("1066-10-14")));
}

TEST(AccountDialogsTest, TheBirthDatePickerOpensAtTheStoredDateOrTwentyYearsBack)
{
    // An unreadable or empty stored date opens the picker on the first of January twenty years
    // before today's year, and the earliest allowed date is the first of January 120 years back.
    // Years below 1000 are written with four digits (987 gives 0987).
    const QDate today(2026, 12, 15);
    EXPECT_EQ(AccountDialogs::birthdatePickerStart(QStringLiteral("1990-04-07"), today), QDate(1990, 4, 7));
    EXPECT_EQ(AccountDialogs::birthdatePickerStart(QStringLiteral("1990-4-7x"), today), QDate(2006, 1, 1));
    EXPECT_EQ(AccountDialogs::birthdatePickerStart(QString(), today), QDate(2006, 1, 1));
    EXPECT_EQ(AccountDialogs::earliestBirthdate(today), QDate(1906, 1, 1));
    EXPECT_EQ(AccountDialogs::birthdateText(QDate(987, 3, 4)), QStringLiteral("0987-03-04"));
}

TEST_F(AccountDetailsTest, TheExportIsWrittenIndentedInTheServicesOrderAndAFailedWriteSaysSo)
{
    AccountDetailsScreen* page = open();
    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/export")))
        .reply(200,
            R"({"user":{"name":"A","id":"u1"},"library":{"favorites":[],"playlists":[{"b":1.5,"a":null}]},"x":{},"t":"\u00e9\"q"})",
            "application/json");
    QTemporaryDir folder;
    // The folder is injected so the file lands in a temporary directory.
    page->setExportFolder([&] { return folder.path(); });
    page->findChild<QAbstractButton*>(QStringLiteral("export_data"))->click();
    ASSERT_TRUE(waitIdle(page));
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("tavix-music-data-"))
        && files.first().endsWith(QStringLiteral(".json")));
    const QString path = QDir(folder.path()).filePath(files.first());
    EXPECT_EQ(message(), en(Texts::export_saved, {{QStringLiteral("path"), path}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("{\n"
                   "  \"user\": {\n"
                   "    \"name\": \"A\",\n"
                   "    \"id\": \"u1\"\n"
                   "  },\n"
                   "  \"library\": {\n"
                   "    \"favorites\": [],\n"
                   "    \"playlists\": [\n"
                   "      {\n"
                   "        \"b\": 1.5,\n"
                   "        \"a\": null\n"
                   "      }\n"
                   "    ]\n"
                   "  },\n"
                   "  \"x\": {},\n"
                   "  \"t\": \"\xC3\xA9\\\"q\"\n"
                   "}"));

    // A folder that cannot be made: the failure is shown, never "saved".
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocker")));
    // A plain file named blocker sits where a folder would go, so making the export folder under
    // it fails and the page must show the general error.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page->setExportFolder([&] { return blocker.fileName() + QStringLiteral("/inside"); });
    clearMessage();
    page->findChild<QAbstractButton*>(QStringLiteral("export_data"))->click();
    EXPECT_TRUE(waitForMessage(en(Texts::unexpected_error)));
}

TEST_F(AccountDetailsTest, DeletingWithAnEmptyPasswordSendsNothingAndTheRightOneClosesThePage)
{
    AccountDetailsScreen* page = open();
    // With the password field left empty the page reports that a password is needed and sends no
    // delete request.
    page->deleteButton()->click();
    settle();
    click(topChild<QAbstractButton>("askSave"));
    EXPECT_TRUE(waitForMessage(en(Texts::pass_required)));
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/me/delete")).isEmpty());
    EXPECT_FALSE(closed.isDone());

    page->deleteButton()->click();
    settle();
    // The field masks its text; the user's own password deletes the account, signs out and closes
    // the page.
    auto* field = topChild<QLineEdit>("askField0");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setText(QStringLiteral("pw-u1"));
    click(topChild<QAbstractButton>("askSave"));
    ASSERT_TRUE(spinUntil([this] { return closed.isDone(); }));
    EXPECT_EQ(message(), en(Texts::account_deleted));
    EXPECT_FALSE(accounts->isSignedIn());
    EXPECT_FALSE(hosted->user(QStringLiteral("u1")));
}

TEST_F(AccountDetailsTest, ADroppedSessionClosesThePageAfterItsMessage)
{
    AccountDetailsScreen* page = open();
    // Revoking the token on the service makes the next save fail as expired; the page signs out
    // and closes after showing that message.
    hosted->dropSession(*accounts->token());
    page->saveButton()->click();
    ASSERT_TRUE(spinUntil([this] { return closed.isDone(); }));
    EXPECT_EQ(message(), en(Texts::session_expired));
    EXPECT_FALSE(accounts->isSignedIn());
}

} // namespace
} // namespace tavix::test
