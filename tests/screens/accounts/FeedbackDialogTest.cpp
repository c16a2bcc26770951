/*
 * Tests the feedback dialog in two layers. The first is FeedbackDialogState alone: open takes the
 * contact from the signed-in user and decides whether to show the contact fields, validate runs
 * its checks and may reveal hidden fields, and signature builds the footer appended to the
 * message. The second is the dialog widget, shown over an account page by showFeedbackDialog and
 * sending to the fake's support path. These tests check the sent ticket, the cap on the message
 * length, and what stays after a failed send.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AccountScreensFixture.h"
#include "screens/accounts/FeedbackDialog.h"

namespace tavix::test {
namespace {

// Builds an AppUser with id u1 and the given name, optional user name and e-mail; its other fields
// keep their defaults.
AppUser userNamed(const char* name, std::optional<QString> username, const char* email)
{
    AppUser user;
    user.id = QStringLiteral("u1");
    user.name = QString::fromUtf8(name);
    user.username = std::move(username);
    user.email = QString::fromUtf8(email);
    return user;
}

TEST(FeedbackDialogStateTest, OpeningTakesTheAccountsContactAndHidesItOnlyWhenUsable)
{
    struct OpenCase {
        const char* name;
        std::optional<AppUser> user;
        const char* wantName;
        const char* wantEmail;
        bool shown;
    };
    // A usable user name is taken over a one-letter name, and a name is trimmed. A one-letter name
    // with no user name leaves the name empty and the fields shown. The localhost address is
    // copied but still leaves the fields shown.
    const OpenCase cases[] = {
        {"signed out", std::nullopt, "", "", true},
        {"one-letter name, usable user name", userNamed("A", QStringLiteral("bo"), "bo@example.com"), "bo",
            "bo@example.com", false},
        {"name trimmed", userNamed("  Al  ", std::nullopt, "al@example.com"), "Al", "al@example.com", false},
        {"short name, no user name", userNamed("A", std::nullopt, "a@example.com"), "", "a@example.com", true},
        {"no usable e-mail", userNamed("Amira", std::nullopt, "amira@localhost"), "Amira", "amira@localhost", true},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackDialogState state;
        state.open(c.user, QStringLiteral("idea"));
        EXPECT_EQ(state.name, QString::fromUtf8(c.wantName));
        EXPECT_EQ(state.email, QString::fromUtf8(c.wantEmail));
        EXPECT_EQ(state.showContact, c.shown);
        // The topic passed to open is stored unchanged in every case.
        EXPECT_EQ(state.topic, QStringLiteral("idea"));
    }
}

TEST(FeedbackDialogStateTest, ChecksRunInOrderAndOnlyContactFailuresShowTheFields)
{
    struct CheckCase {
        const char* name;
        const char* contactName;
        const char* email;
        const char* message;
        std::optional<QString> key;
        bool shownAfter;
    };
    // validate returns the failing key or nullopt. The message " 123456789 " is nine characters
    // once trimmed, so it is short, and that failure leaves the hidden fields hidden. When name,
    // e-mail and message all fail, the name's key wins. Surrounding spaces do not fail any check.
    const CheckCase cases[] = {
        {"nine characters", "bo", "bo@example.com", " 123456789 ", QStringLiteral("feedback_err_short"), false},
        {"invalid e-mail behind hidden fields", "bo", "bo@example", "long enough message",
            QStringLiteral("feedback_err_email"), true},
        {"one-letter name first", "b", "nope", "short", QStringLiteral("feedback_err_name"), true},
        {"all good", " bo ", " bo@example.com ", "0123456789", std::nullopt, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackDialogState state;
        // The fields start hidden so each case shows whether validate revealed them.
        state.showContact = false;
        state.name = QString::fromUtf8(c.contactName);
        state.email = QString::fromUtf8(c.email);
        state.message = QString::fromUtf8(c.message);
        EXPECT_EQ(state.validate(), c.key);
        EXPECT_EQ(state.showContact, c.shownAfter);
    }
    EXPECT_EQ(FeedbackDialogState::signature(QStringLiteral("1.2.3"), QStringLiteral("linux")),
        QString::fromUtf8("\xE2\x80\x94 Tavix Music 1.2.3 \xC2\xB7 linux"));
    // An empty version is written as a question mark in the signature.
    EXPECT_EQ(FeedbackDialogState::signature(QString(), QStringLiteral("linux")),
        QString::fromUtf8("\xE2\x80\x94 Tavix Music ? \xC2\xB7 linux"));
}

class FeedbackDialogTest : public AccountScreensTest {
protected:
    // Pushes an add-mode account page, starts the dialog coroutine with an empty continuation tied
    // to the page, and lets it settle. It then takes the top overlay's content as the dialog; a
    // failed cast yields null after the expectation fails.
    FeedbackDialog* open(const QString& topic)
    {
        page = push(true);
        QCoro::connect(showFeedbackDialog(page, accounts.get(), topic), page, [] {});
        settle();
        auto* dialog = qobject_cast<FeedbackDialog*>(Overlays::topContent(window.get()));
        EXPECT_TRUE(dialog);
        return dialog;
    }
    AccountScreen* page = nullptr;
};

TEST_F(FeedbackDialogTest, ASentMessageCarriesTheSignatureAndEndsWithTheTicket)
{
    // With u1 signed in, the contact fields stay hidden. The ticket's name and address come from
    // the account as the fake holds it.
    signIn(*accounts, QStringLiteral("u1"));
    FeedbackDialog* dialog = open(QStringLiteral("bug"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->contactFields()->isVisible());
    EXPECT_TRUE(dialog->topicButton(QStringLiteral("bug"))->isChecked());
    EXPECT_EQ(dialog->messageField()->placeholderText(), en(Texts::feedback_hint_bug));
    // Choosing another topic also changes the placeholder hint, and the choice is the topic that
    // is sent.
    dialog->topicButton(QStringLiteral("idea"))->click();
    EXPECT_EQ(dialog->messageField()->placeholderText(), en(Texts::feedback_hint_idea));
    dialog->messageField()->setPlainText(QStringLiteral("  The queue forgets its order.  "));
    dialog->sendButton()->click();
    EXPECT_TRUE(waitForMessage(en(Texts::feedback_sent, {{QStringLiteral("ticket"), QStringLiteral("T-1")}})));
    ASSERT_EQ(hosted->supportTickets().size(), 1);
    const QJsonObject ticket = hosted->supportTickets().first();
    EXPECT_EQ(ticket.value(QStringLiteral("topic")), QJsonValue(QStringLiteral("idea")));
    EXPECT_EQ(ticket.value(QStringLiteral("name")), QJsonValue(QStringLiteral("User u1")));
    EXPECT_EQ(ticket.value(QStringLiteral("email")), QJsonValue(QStringLiteral("u1@example.com")));
    // The sent message is the trimmed text, a blank line, then the signature built from
    // TAVIX_VERSION and the platform.
    EXPECT_EQ(ticket.value(QStringLiteral("message")).toString(),
        QStringLiteral("The queue forgets its order.\n\n") + QString::fromUtf8("\xE2\x80\x94 Tavix Music ")
            + QStringLiteral(TAVIX_VERSION) + QString::fromUtf8(" \xC2\xB7 linux"));
    EXPECT_EQ(ticket.value(QStringLiteral("userId")), QJsonValue(QStringLiteral("u1")));
    // A successful send closes the dialog and leaves no overlay.
    EXPECT_EQ(Overlays::count(window.get()), 0);
}

TEST_F(FeedbackDialogTest, TheMessageIsCappedOnEveryChangeAtACharacterBoundary)
{
    FeedbackDialog* dialog = open(QStringLiteral("other"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->contactFields()->isVisible()) << "signed out";
    // One insert of 5000 characters is cut to 3800, and the state keeps the same capped text as
    // the field.
    dialog->messageField()->insertPlainText(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(dialog->messageField()->toPlainText().size(), 3800);
    EXPECT_EQ(dialog->state().message.size(), 3800);
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // Appending `pair` after 3799 characters would pass the cap, and the whole of `pair` is
    // dropped rather than split; the count label then shows 3799 of 3800.
    dialog->messageField()->setPlainText(QString(3799, QLatin1Char('y')) + pair);
    EXPECT_EQ(dialog->messageField()->toPlainText(), QString(3799, QLatin1Char('y')));
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("3799 / 3800"));
}

TEST_F(FeedbackDialogTest, ANetworkFailureKeepsTheDialogAndTheText)
{
    FeedbackDialog* dialog = open(QStringLiteral("bug"));
    ASSERT_TRUE(dialog);
    // dropAfter(1) makes the support request fail at the network level, which the dialog reports
    // with err_network.
    hosted->route("POST", QStringLiteral("/api/support")).dropAfter(1);
    dialog->nameField()->setText(QStringLiteral("Bo"));
    dialog->emailField()->setText(QStringLiteral("bo@example.com"));
    dialog->messageField()->setPlainText(QStringLiteral("It crashed when I pressed play."));
    dialog->sendButton()->click();
    // Sending disables the button straight away, before any answer, so a second click cannot send
    // again.
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    ASSERT_TRUE(spinUntil([dialog] { return !dialog->state().sending; }));
    EXPECT_EQ(dialog->errorLine()->text(), en(Texts::err_network));
    EXPECT_TRUE(dialog->errorLine()->isVisible());
    EXPECT_EQ(dialog->messageField()->toPlainText(), QStringLiteral("It crashed when I pressed play."));
    // The dialog stays open after the failure, and send is enabled again for a retry.
    EXPECT_EQ(Overlays::count(window.get()), 1);
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([this] { return Overlays::count(window.get()) == 0; }));
    settle();
    // Cancelling after a failure closes the dialog and puts nothing in the message bar.
    EXPECT_EQ(message(), QString()) << "cancel shows nothing";
}

} // namespace
} // namespace tavix::test
