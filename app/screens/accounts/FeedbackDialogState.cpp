/*
 * Normalises the topic, prefills and checks the contact fields, validates before sending, and
 * builds and caps the message text. open() runs once when the dialog starts; validate(),
 * outgoing() and capped() are used around each send and edit.
 */
#include "screens/accounts/FeedbackDialogState.h"

const QRegularExpression& FeedbackDialogState::emailRe()
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern;
}

QString FeedbackDialogState::topicOf(const QString& topic)
{
    if (topic == QLatin1String("bug") || topic == QLatin1String("idea"))
        return topic;
    return QStringLiteral("other");
}

bool FeedbackDialogState::contactValid() const
{
    return name.trimmed().size() >= nameMin && emailRe().match(email.trimmed()).hasMatch();
}

void FeedbackDialogState::open(const std::optional<AppUser>& user, const QString& startTopic)
{
    topic = topicOf(startTopic);
    if (user) {
        const QString trimmed = user->name.trimmed();
        // A one-character name falls back to the user name, or to empty when the account has none.
        name = trimmed.size() >= nameMin ? trimmed : user->username.value_or(QString());
        email = user->email;
    }
    showContact = !contactValid();
}

std::optional<QString> FeedbackDialogState::validate()
{
    if (name.trimmed().size() < nameMin) {
        showContact = true;
        return QStringLiteral("feedback_err_name");
    }
    if (!emailRe().match(email.trimmed()).hasMatch()) {
        showContact = true;
        return QStringLiteral("feedback_err_email");
    }
    // Unlike the contact checks, a short message leaves showContact as it is.
    if (message.trimmed().size() < messageMin)
        return QStringLiteral("feedback_err_short");
    return std::nullopt;
}

QString FeedbackDialogState::signature(const QString& version, const QString& platform)
{
    return QStringLiteral("\u2014 Tavix Music ") + (version.isEmpty() ? QStringLiteral("?") : version)
        + QStringLiteral(" \u00B7 ") + platform;
}

QString FeedbackDialogState::outgoing(const QString& version, const QString& platform) const
{
    return message.trimmed() + QStringLiteral("\n\n") + signature(version, platform);
}

QString FeedbackDialogState::capped(const QString& text)
{
    if (text.size() <= messageMax)
        return text;
    qsizetype cut = messageMax;
    // With messageMax 3800, if index 3799 holds the first half of a pair, only 3799 characters are
    // kept, so no lone half remains.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}
