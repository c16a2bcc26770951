#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

#include "models/account/AppUser.h"

// What the feedback dialog holds and decides: the contact fields, the topic, the message, and the
// checks before sending.
class FeedbackDialogState {
public:
    static inline constexpr int nameMin = 2;
    static inline constexpr int messageMin = 10;
    static inline constexpr int messageMax = 3800;

    static const QRegularExpression& emailRe();
    // "bug", "idea" or "other" (anything else counts as "other").
    static QString topicOf(const QString& topic);

    QString name;
    QString email;
    QString message;
    QString topic = QStringLiteral("other");
    bool sending = false;
    bool showContact = true;
    // The localised error line, or none.
    std::optional<QString> error;

    // The trimmed name has at least two characters and the trimmed e-mail is an address.
    bool contactValid() const;
    // Takes name and e-mail from a signed-in account (the user name when the name is too short)
    // and hides the contact fields when they are usable.
    void open(const std::optional<AppUser>& user, const QString& startTopic);
    // The key of the first failed check (name, e-mail, then message), or none. A name or e-mail
    // failure shows the contact fields.
    std::optional<QString> validate();
    // The message as sent: trimmed, a blank line, then the signature.
    QString outgoing(const QString& version, const QString& platform) const;
    // "— Tavix Music " + version ("?" when empty) + " · " + platform.
    static QString signature(const QString& version, const QString& platform);
    // The text cut to messageMax characters, never inside a surrogate pair.
    static QString capped(const QString& text);
};
