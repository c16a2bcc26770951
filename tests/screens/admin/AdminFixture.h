/*
 * Shared base for the admin screen tests. SetUp builds on AccountsTest, forces the process time
 * zone to UTC, and creates an AccountService over the home store plus a shown 900×800 window for
 * test widgets; TearDown undoes these in reverse order. Tests add accounts with signInAs or member
 * and read feedback through message, which looks up the window's current MessageBar.
 */
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <ctime>
#include <memory>

#include "services/accounts/AccountsFixture.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"

namespace tavix::test {

// The fake hosted service, a signed-in staff account of the given role and a shown window;
// local time is UTC.
class AdminTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // The old TZ is saved so TearDown can restore it. tzset makes the C library reread the
        // variable, so local-time formatting in the code under test sees UTC.
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        accounts = std::make_unique<AccountService>(homeStore());
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, so no widget built with the AccountService pointer outlives that
        // service.
        window.reset();
        accounts.reset();
        // An empty saved value is treated as TZ having been unset, so the variable is removed
        // rather than set to empty.
        if (m_savedTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedTz);
        tzset();
        AccountsTest::TearDown();
    }

    // Signs in "me" with `role`.
    void signInAs(const QString& role)
    {
        // addUser returns the stored fake user, and its role is set in place before signing in.
        hosted
            ->addUser(QStringLiteral("me"), QStringLiteral("Me"), QStringLiteral("me@example.com"),
                QStringLiteral("me"), QStringLiteral("pw-me"))
            .role = role;
        signIn(*accounts, QStringLiteral("me"));
    }
    // Adds an account with name "User " plus the id and password "pw", without signing it in.
    FakeUser& member(const QString& id, const QString& role, const QString& username)
    {
        FakeUser& user = hosted->addUser(
            id, QStringLiteral("User ") + id, id + QStringLiteral("@example.com"), username, QStringLiteral("pw"));
        user.role = role;
        return user;
    }
    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        // An empty string means no bar is shown, so tests compare against "" for "no message".
        return bar ? bar->text() : QString();
    }
    // Removes the current bar so the next step sees only a new message; deleting null does
    // nothing.
    void clearMessage() { delete MessageBar::current(window.get()); }
    template <typename T = QAbstractButton>
    static T* child(QWidget* root, const QString& name)
    {
        T* found = root->findChild<T*>(name);
        // A missing child records a non-fatal failure naming the object and is returned as null.
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<QWidget> window;

private:
    QByteArray m_savedTz;
};

} // namespace tavix::test
