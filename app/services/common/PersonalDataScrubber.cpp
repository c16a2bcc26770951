/*
 * Masks personal data in a piece of text with a fixed series of replacements. Bearer tokens go
 * first, then the exact home folders read from the environment, then generic home-folder patterns,
 * e-mail addresses, long hexadecimal runs and URL query strings. Later patterns see the output of
 * earlier ones.
 */
#include "services/common/PersonalDataScrubber.h"

#include <QRegularExpression>

QString PersonalDataScrubber::scrub(const QString& input)
{
    QString text = input;
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+\\S+"));
    text.replace(bearer, QStringLiteral("Bearer <token>"));
    // Values of three characters or fewer are skipped, so an unset variable or a bare root such as
    // "/" never turns every slash into "~". With HOME=/home/ann, "/home/ann/x" becomes "~/x".
    for (const char* variable : {"USERPROFILE", "HOME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.size() <= 3)
            continue;
        text.replace(value, QStringLiteral("~"));
        // A Windows profile path can also appear with forward slashes. So C:\Users\ann is also
        // replaced as C:/Users/ann.
        QString slashed = value;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text.replace(slashed, QStringLiteral("~"));
    }
    static const QRegularExpression windowsHome(
        QStringLiteral("[A-Za-z]:[\\\\/]+Users[\\\\/]+[^\\\\/\\s]+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unixHome(QStringLiteral("/(home|Users)/[^/\\s]+"));
    static const QRegularExpression email(QStringLiteral("[^\\s@<>\"]+@[^\\s@<>\"]+\\.[A-Za-z]{2,}"));
    static const QRegularExpression hex(QStringLiteral("\\b[a-fA-F0-9]{40,}\\b"));
    static const QRegularExpression query(QStringLiteral("(https?://[^\\s?#]+)\\?[^\\s#]*"));
    text.replace(windowsHome, QStringLiteral("~"));
    text.replace(unixHome, QStringLiteral("~"));
    text.replace(email, QStringLiteral("<email>"));
    text.replace(hex, QStringLiteral("<token>"));
    text.replace(query, QStringLiteral("\\1?\u2026"));
    return text;
}
