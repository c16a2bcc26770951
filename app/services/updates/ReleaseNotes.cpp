/*
 * Turns release-notes JSON into ReleaseNotes entries and writes them back out. It also merges
 * lists by version text and picks the entries between two versions. Parsing goes from the document
 * to its "versions" array through fromList, then to each entry through readEntry. Absent or null
 * members read as empty, while a present member of the wrong kind throws ReleaseNotesError.
 * Ordering uses compareVersions, which looks at three numeric parts, and both merge and notesSince
 * end in a stable newest-first sort.
 */
#include "services/updates/ReleaseNotes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "models/json/JsonRead.h"
#include "services/updates/VersionParts.h"

namespace {

QString textMember(const QJsonObject& entry, const QString& key)
{
    // Absent and null both read as empty so sparse entries still load; only a present non-text
    // value fails the document.
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw ReleaseNotesError("release notes: \"" + key.toStdString() + "\" is not a text");
    return value.toString();
}

ReleaseNotes readEntry(const QJsonObject& entry)
{
    ReleaseNotes notes;
    notes.version = textMember(entry, QStringLiteral("version"));
    notes.date = textMember(entry, QStringLiteral("date"));
    const QJsonValue byLanguage = entry.value(QStringLiteral("notes"));
    if (byLanguage.isUndefined() || byLanguage.isNull())
        return notes;
    if (!byLanguage.isObject())
        throw ReleaseNotesError("release notes: \"notes\" is not an object");
    const QJsonObject languages = byLanguage.toObject();
    for (auto it = languages.begin(); it != languages.end(); ++it) {
        if (!it.value().isArray())
            throw ReleaseNotesError("release notes: the lines of \"" + it.key().toStdString() + "\" are not a list");
        QStringList lines;
        // A line that is not text is turned into text by JsonRead::anyAsText rather than rejected,
        // so one number in a list does not fail the whole document.
        for (const QJsonValue& line : it.value().toArray())
            lines.append(line.isString() ? line.toString() : JsonRead::anyAsText(line));
        notes.notes.insert(it.key(), lines);
    }
    return notes;
}

// Newest first; versions that compare equal keep their order.
void sortNewestFirst(QList<ReleaseNotes>& list)
{
    // A strict greater-than inside a stable sort keeps "1.2.0" and "1.2.0+5", which are equal over
    // three parts, in their input order.
    std::stable_sort(list.begin(), list.end(), [](const ReleaseNotes& a, const ReleaseNotes& b) {
        return ReleaseNotes::compareVersions(a.version, b.version) > 0;
    });
}

} // namespace

QStringList ReleaseNotes::linesFor(const QString& language) const
{
    // A language that is present with an empty list also falls back to English.
    const QStringList own = notes.value(language);
    if (!own.isEmpty())
        return own;
    return notes.value(QStringLiteral("en"));
}

QJsonObject ReleaseNotes::toJson() const
{
    QJsonObject byLanguage;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        byLanguage.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return QJsonObject{
        {QStringLiteral("version"), version},
        {QStringLiteral("date"), date},
        {QStringLiteral("notes"), byLanguage},
    };
}

QList<ReleaseNotes> ReleaseNotes::parse(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ReleaseNotesError("release notes: not a JSON object");
    const QJsonValue versions = document.object().value(QStringLiteral("versions"));
    if (!versions.isUndefined() && !versions.isNull() && !versions.isArray())
        throw ReleaseNotesError("release notes: \"versions\" is not a list");
    return fromList(versions);
}

QList<ReleaseNotes> ReleaseNotes::fromList(const QJsonValue& list)
{
    if (list.isUndefined() || list.isNull())
        return {};
    if (!list.isArray())
        throw ReleaseNotesError("release notes: not a list");
    QList<ReleaseNotes> out;
    for (const QJsonValue& element : list.toArray()) {
        if (element.isObject())
            out.append(readEntry(element.toObject()));
    }
    return out;
}

QList<ReleaseNotes> ReleaseNotes::merge(const QList<ReleaseNotes>& first, const QList<ReleaseNotes>& second)
{
    QList<ReleaseNotes> out;
    // Maps a version text to its index in out, so a later entry with the same text overwrites the
    // earlier one in place instead of adding a duplicate.
    QHash<QString, qsizetype> at;
    const auto put = [&](const ReleaseNotes& entry) {
        const auto found = at.constFind(entry.version);
        if (found != at.constEnd()) {
            out[*found] = entry;
            return;
        }
        at.insert(entry.version, out.size());
        out.append(entry);
    };
    for (const ReleaseNotes& entry : first)
        put(entry);
    // Unversioned entries of the second list are dropped; those of the first are kept, but all
    // share the empty key, so only the last of them survives.
    for (const ReleaseNotes& entry : second) {
        if (!entry.version.isEmpty())
            put(entry);
    }
    sortNewestFirst(out);
    return out;
}

int ReleaseNotes::compareVersions(const QString& a, const QString& b)
{
    return compareVersionParts(a, b, 3);
}

QList<ReleaseNotes> notesSince(const QList<ReleaseNotes>& all, const QString& previous, const QString& current)
{
    QList<ReleaseNotes> out;
    for (const ReleaseNotes& entry : all) {
        // Newer than previous, up to and including current: with previous "1.0.0" and current
        // "1.2.0", versions 1.1.0 and 1.2.0 are kept, but not 1.0.0 or 1.3.0.
        if (ReleaseNotes::compareVersions(entry.version, previous) > 0
            && ReleaseNotes::compareVersions(entry.version, current) <= 0)
            out.append(entry);
    }
    sortNewestFirst(out);
    return out;
}
