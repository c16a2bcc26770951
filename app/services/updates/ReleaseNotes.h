#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "services/updates/UpdateNetwork.h"

class PreferencesStore;

// A release-notes document that cannot be read: not JSON, or a member of the wrong kind.
class ReleaseNotesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The notes of one version. The documents they come from are {"versions": [entry, ...]} with
// entries {"version", "date", "notes": {language: [line, ...]}}: the built-in asset, the cached
// answer of the hosted service and the hosted service itself.
struct ReleaseNotes {
    QString version;
    QString date;
    QMap<QString, QStringList> notes;

    // The lines in `language`, else in English, else none.
    QStringList linesFor(const QString& language) const;
    QJsonObject toJson() const;
    bool operator==(const ReleaseNotes&) const = default;

    // A whole document; throws ReleaseNotesError when it is malformed.
    static QList<ReleaseNotes> parse(const QString& text);
    // The entries of a "versions" or "changes" array (undefined or null: none); elements that are
    // not objects are skipped. Throws ReleaseNotesError on a member of the wrong kind.
    static QList<ReleaseNotes> fromList(const QJsonValue& list);
    // Where the notes come from; tests pass their own.
    struct Sources {
        QString assetPath = QStringLiteral(":/assets/changelog.json");
        int remoteLimitMs = 6000;
        UpdateNetwork network;
        PreferencesStore* store = nullptr; // holds the service's last answer; always set
    };
    // The built-in notes merged with the cached or (when remote) the hosted service's, newest
    // first. Throws ReleaseNotesError when the built-in asset is missing or unreadable; the
    // cache and the service never fail it.
    static QCoro::Task<QList<ReleaseNotes>> load(Sources sources, bool remote = true);
    // One entry per version text, the second list's entries replacing the first's, newest first.
    static QList<ReleaseNotes> merge(const QList<ReleaseNotes>& first, const QList<ReleaseNotes>& second);
    // -1, 0 or 1 over the first three numeric parts of each version before any "+".
    static int compareVersions(const QString& a, const QString& b);
    // The service's document's byte cap: the notes of every version in every language are some
    // tens of KB (it is kept in the preferences store as it came).
    static constexpr qint64 maxRemoteBytes = 2LL * 1024 * 1024;
};

// The notes of the versions newer than `previous` and not newer than `current`, newest first.
QList<ReleaseNotes> notesSince(const QList<ReleaseNotes>& all, const QString& previous, const QString& current);
