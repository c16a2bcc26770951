/*
 * Tests the security card on the account details screen. open signs u1 in, pushes the account
 * page, takes its details screen and waits out the first security load. answerSecurity replaces
 * the fake's answer to the security path before each reload. The tests call loadSecurity,
 * clearTrusted and changeEmail, and read the card's rows and texts, including for answers with
 * wrong types or missing fields.
 */
#include <QJsonArray>
#include <QLineEdit>

#include "AccountScreensFixture.h"
#include "screens/accounts/AccountDetailsScreen.h"
#include "screens/accounts/AccountParts.h"
#include "screens/accounts/SecurityCard.h"
#include "widgets/kit/text/ElidedText.h"

namespace tavix::test {
namespace {

class SecurityCardTest : public AccountScreensTest {
protected:
    // Waits for the first security load to finish, so later reloads do not overlap it.
    AccountDetailsScreen* open()
    {
        signIn(*accounts, QStringLiteral("u1"));
        AccountDetailsScreen* details = push()->detailsScreen();
        EXPECT_TRUE(details);
        EXPECT_TRUE(spinUntil([details] { return !details->securityLoading(); }));
        return details;
    }
    // Each call replaces the reply that later loads of the security path get.
    void answerSecurity(const QJsonObject& answer)
    {
        hosted->peer().on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/security"))).replyJson(200, answer);
    }
    // Builds the expected last-seen text, with the date isolated as the card isolates it.
    static QString lastSeen(const char* date)
    {
        return en(Texts::last_seen, {{QStringLiteral("date"), AccountParts::isolated(QString::fromUtf8(date))}});
    }
};

TEST_F(SecurityCardTest, TheCardDrawsWhatTheSummaryHolds)
{
    struct Row {
        const char* title;
        const char* ip;
        const char* seen;
        bool current;
    };
    struct SecurityCase {
        const char* name;
        QJsonObject answer;
        QList<Row> rows;
        bool revokeOthers;
        TextKey email;
        QString password;
        const char* trusted;
    };
    // The fixture sets TZ to UTC, so the expected strings below hold.
    const qint64 changed = 1700000000000; // 2023-11-14 22:13:20 UTC
    // The fraction added to passwordChangedAt still formats to the same minute. In the second case
    // a string emailVerified counts as not verified, and a string passwordChangedAt as never
    // changed. The entry 7 is skipped, so four entries give three rows. A missing or empty ua
    // makes the title fall back to the address, then to a dash. An unreadable lastSeen shows a
    // dash, and a missing trustedDevices counts as 0.
    const QList<SecurityCase> cases{
        {"this device only",
            QJsonObject{{QStringLiteral("emailVerified"), true},
                {QStringLiteral("passwordChangedAt"), double(changed) + 0.9}, {QStringLiteral("trustedDevices"), 2},
                {QStringLiteral("sessions"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                        {QStringLiteral("current"), true}, {QStringLiteral("ua"), QStringLiteral("Tavix")},
                        {QStringLiteral("ip"), QStringLiteral("10.0.0.1")}, {QStringLiteral("lastSeen"), changed}}}}},
            {{"This device", "10.0.0.1", "2023-11-14 22:13", true}}, false, Texts::email_verified,
            en(Texts::password_changed,
                {{QStringLiteral("date"), AccountParts::isolated(QStringLiteral("2023-11-14 22:13"))}}),
            "2"},
        {"titles fall back to the address, then to a dash",
            QJsonObject{{QStringLiteral("emailVerified"), QStringLiteral("yes")},
                {QStringLiteral("passwordChangedAt"), QStringLiteral("2023")},
                {QStringLiteral("sessions"),
                    QJsonArray{
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("current"), true}}, 7,
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("ua"), QString()},
                            {QStringLiteral("ip"), QStringLiteral("192.0.2.5")},
                            {QStringLiteral("lastSeen"), QStringLiteral("soon")}},
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("c")}}}}},
            {{"This device", "", "-", true}, {"192.0.2.5", "192.0.2.5", "-", false}, {"-", "", "-", false}}, true,
            Texts::email_not_verified, en(Texts::password_never_changed), "0"},
        {"no sessions at all", QJsonObject{}, {}, false, Texts::email_not_verified, en(Texts::password_never_changed),
            "0"},
    };
    // One page serves every case: each case reloads the security data on it, and the card redraws
    // from the new answer.
    AccountDetailsScreen* page = open();
    for (const SecurityCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerSecurity(c.answer);
        await(page->loadSecurity());
        const SecurityCard* card = page->securityCard();
        ASSERT_TRUE(card->showsData());
        const QList<SecurityCard::SessionRow> rows = card->sessionRows();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row& want = c.rows[i];
            // "This device" in the case table stands for the localized this_device text.
            EXPECT_EQ(rows[i].title,
                QString::fromUtf8(want.title) == QLatin1String("This device") ? en(Texts::this_device)
                                                                              : QString::fromUtf8(want.title));
            // The subtitle joins the address and the last-seen text with a spaced middle dot, even
            // when the address is empty.
            EXPECT_EQ(
                rows[i].subtitle, QString::fromUtf8(want.ip) + QStringLiteral("  \u00B7  ") + lastSeen(want.seen));
            EXPECT_EQ(rows[i].current, want.current);
            EXPECT_EQ(rows[i].closable, !want.current);
            EXPECT_EQ(card->closeButton(i) != nullptr, !want.current);
        }
        // The revoke-others control is expected only when some row other than the current one
        // exists.
        EXPECT_EQ(card->hasRevokeOthers(), c.revokeOthers);
        EXPECT_EQ(card->emailText(), en(c.email));
        EXPECT_EQ(card->passwordText(), c.password);
        EXPECT_EQ(
            card->trustedText(), en(Texts::trusted_devices, {{QStringLiteral("count"), QString::fromUtf8(c.trusted)}}));
    }
}

TEST_F(SecurityCardTest, AFailedFirstLoadLeavesTheCardEmptyUntilAChangeLoadsIt)
{
    // A 500 on the first load leaves no data; the card then shows neither data nor a spinner.
    hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/security")))
        .replyJson(500, QJsonObject{});
    AccountDetailsScreen* page = open();
    EXPECT_FALSE(page->securityData().has_value());
    EXPECT_FALSE(page->securityCard()->showsData());
    EXPECT_FALSE(page->securityCard()->showsSpinner());

    answerSecurity(QJsonObject{{QStringLiteral("trustedDevices"), 0}});
    // Clearing trusted devices reloads the summary, so the card fills even though its first load
    // failed.
    await(page->clearTrusted());
    EXPECT_EQ(message(), en(Texts::trusted_cleared));
    EXPECT_TRUE(page->securityCard()->showsData());
    EXPECT_FALSE(page->busy());
}

TEST_F(SecurityCardTest, AWrongCodeEndsTheEmailChangeAndTheRightOneUpdatesTheAccount)
{
    AccountDetailsScreen* page = open();
    // changeEmail first asks for the address and password in one overlay. After saving, a second
    // overlay asks only for the code, and the page stays busy until it is answered.
    const auto changeWith = [&](const QString& code) {
        QCoro::connect(page->changeEmail(), page, [] {});
        settle();
        auto* address = topChild<QLineEdit>("askField0");
        auto* password = topChild<QLineEdit>("askField1");
        ASSERT_TRUE(address && password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        address->setText(QStringLiteral("new@example.com"));
        password->setText(QStringLiteral("pw-u1"));
        click(topChild<QAbstractButton>("askSave"));
        ASSERT_TRUE(spinUntil([&] { return topChild<QLineEdit>("askField0") && !topChild<QLineEdit>("askField1"); }));
        EXPECT_TRUE(page->busy()) << "the page stays busy while the code is asked for";
        topChild<QLineEdit>("askField0")->setText(code);
        click(topChild<QAbstractButton>("askSave"));
        ASSERT_TRUE(spinUntil([page] { return !page->busy(); }));
    };
    // A wrong code ends the change with the service's text, and the account keeps its old address.
    changeWith(QStringLiteral("000000"));
    EXPECT_EQ(message(), QStringLiteral("Wrong code."));
    EXPECT_EQ(accounts->user()->email, QStringLiteral("u1@example.com"));
    // Typed text is put in the name field so the check below shows that a successful change fills
    // the inputs again from the account.
    page->nameField()->setText(QStringLiteral("typed"));
    changeWith(hosted->code());
    EXPECT_EQ(message(), en(Texts::email_changed_ok));
    EXPECT_EQ(accounts->user()->email, QStringLiteral("new@example.com"));
    EXPECT_EQ(page->headerEmail()->text(), QStringLiteral("new@example.com"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("User u1")) << "the inputs are filled again";
}

} // namespace
} // namespace tavix::test
