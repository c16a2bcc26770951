#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "screens/accounts/FeedbackDialogState.h"

#include "services/accounts/AccountService.h"
class BusySpinner;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Sends a bug report, an idea or another message to the support desk. Shows the dialog over
// `page` and waits for it; a sent message ends with the ticket as a short message while the page
// is still shown. Cancel or a tap outside shows nothing.
//
//     auto feedback = showFeedbackDialog(this, accounts, QStringLiteral("bug"));
//     Guard::start(std::move(feedback));
QCoro::Task<> showFeedbackDialog(QWidget* page, AccountService* accounts, QString topic);

// The dialog's content: closes its overlay with the ticket once the message is sent.
class FeedbackDialog : public QWidget {
    Q_OBJECT
public:
    FeedbackDialog(AccountService* accounts, const QString& topic, QWidget* context, QWidget* parent = nullptr);
    ~FeedbackDialog() override;

    const FeedbackDialogState& state() const { return m_state; }
    void setTopic(const QString& topic);
    // The Send button.
    void send();

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* emailField() const { return m_email; }
    QPlainTextEdit* messageField() const { return m_message; }
    QLabel* errorLine() const { return m_error; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* topicButton(const QString& topic) const { return m_topics.value(topic); }
    QWidget* contactFields() const { return m_contact; }

    QSize sizeHint() const override;

private:
    // The parts the constructor builds, top to bottom.
    QHBoxLayout* buildTopics(QWidget* inner, QWidget* context);
    QWidget* buildContact(QWidget* inner, QWidget* context);
    void addMessage(QVBoxLayout* column, QWidget* inner, QWidget* context);
    QHBoxLayout* buildButtons(QWidget* inner, QWidget* context);
    void wrapInScroll(QWidget* inner);

    QCoro::Task<> sendMessage();
    void render();
    void capMessage();

    QPointer<AccountService> m_accounts;
    // Texts are looked up for the opener (the dialog joins the window only once open).
    QPointer<QWidget> m_context;
    FeedbackDialogState m_state;
    bool m_capping = false;
    QHash<QString, QPushButton*> m_topics;
    QWidget* m_contact;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QPlainTextEdit* m_message;
    QLabel* m_count;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_send;
    BusySpinner* m_spinner;
};
