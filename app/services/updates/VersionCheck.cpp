/*
 * Reads the hosted service's version answer into an UpdateInfo, comparing every numeric version
 * part against the running program's.
 */
#include "services/updates/VersionCheck.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "services/updates/VersionParts.h"

int VersionCheck::compareVersions(const QString& a, const QString& b)
{
    return compareVersionParts(a, b);
}

std::optional<UpdateInfo> VersionCheck::read(const QByteArray& body, const QString& programVersion)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue latest = answer.value(QStringLiteral("latest"));
    const QJsonValue url = answer.value(QStringLiteral("url"));
    // "update" must be exactly JSON true; a string "true" or the number 1 gives no offer.
    if (answer.value(QStringLiteral("update")) != QJsonValue(true) || !latest.isString() || !url.isString())
        return std::nullopt;
    // An equal or older version gives none: an offer of "1.4.0" to a running "1.4.0" shows
    // nothing.
    if (compareVersions(latest.toString(), programVersion) <= 0)
        return std::nullopt;

    UpdateInfo info;
    info.latest = latest.toString();
    info.url = url.toString();
    // A missing or non-object "notes" member reads as an empty object, and each note that is not
    // text is skipped on its own.
    const QJsonObject notes = answer.value(QStringLiteral("notes")).toObject();
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        if (it.value().isString())
            info.notes.insert(it.key(), it.value().toString());
    }
    // Malformed changes are dropped without failing the offer.
    try {
        info.changes = ReleaseNotes::fromList(answer.value(QStringLiteral("changes")));
    } catch (const ReleaseNotesError&) {
        info.changes.clear();
    }
    const QJsonValue sha256 = answer.value(QStringLiteral("sha256"));
    // An absent digest is allowed, but any other non-text value, null included, rejects the whole
    // offer, unlike notes and changes, which are only dropped.
    if (!sha256.isUndefined()) {
        if (!sha256.isString())
            return std::nullopt;
        info.sha256 = sha256.toString();
    }
    return info;
}
