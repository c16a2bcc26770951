#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "fakes/FakeHttpPeer.h"
#include "models/json/JsonText.h"

namespace tavix::test {

// One account of the fake hosted service.
struct FakeUser {
    QString id;
    QString name;
    QString email;
    QString username;
    QString password;
    QString gender;
    QString birthdate;
    QString country;
    QString role = QStringLiteral("user");
    bool premium = false;
    // Sign-in asks for a mailed code unless a device token of this user is sent.
    bool needsCode = false;
    QJsonObject privacy;
    qint64 used = 0; // downloads counted today
    qint64 dailyLimit = 5;

    QJsonObject toJson() const;
    QJsonObject quotaJson() const;
};

// The maker's hosted service played on a FakeHttpPeer. While it lives, TAVIX_ENDPOINT_HOSTED_SERVICE
// points at "http://127.0.0.1:PORT/music" and every route answers under "/music/api/...". It keeps
// users, sessions (an unknown token gets 401 {"error":"No valid session."}), the code step with
// trusted devices, each user's library with its revision (a stale "baseRev" gets 409 with "rev" and
// "library"; documents are kept exactly as received), the download quota with refund tickets,
// support tickets, crash reports, staff routes (403 for other roles), and the version, changelog
// and installer answers of the updater.
//
// Faults: shape an operation's stateful answer with route() (delays, stalls, drops), or put a
// scripted reply in front of it with peer().on(...) (the most recent route wins).
class FakeHostedService {
public:
    FakeHostedService();
    ~FakeHostedService();

    FakeHttpPeer& peer() { return m_peer; }
    // "http://127.0.0.1:PORT/music"
    QString baseUrl() const;
    // The peer path of an API path: "/music" + apiPath.
    static QString pathOf(const QString& apiPath);
    // A route of its own for one operation, answered from the service's state, for shaping.
    PeerRoute& route(const QByteArray& method, const QString& apiPath);
    // The requests that reached one API path (any method).
    QList<PeerRequest> requestsTo(const QString& apiPath) const;

    // Users and sessions.
    FakeUser& addUser(
        const QString& id, const QString& name, const QString& email, const QString& username, const QString& password);
    FakeUser* user(const QString& id);
    // A new session token for the user, as a sign-in would give.
    QString openSession(const QString& userId);
    bool hasSession(const QString& token) const { return m_sessions.contains(token); }
    void dropSession(const QString& token) { m_sessions.remove(token); }
    QStringList sessionsOf(const QString& userId) const;
    QStringList deviceTokensOf(const QString& userId) const;
    // The code every mailed code step expects.
    QString code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }
    QString lastChallenge() const { return m_lastChallenge; }

    // Library sync.
    std::optional<nlohmann::ordered_json> library(const QString& userId) const;
    qint64 libraryRev(const QString& userId) const { return m_libraryRev.value(userId); }
    void setLibrary(const QString& userId, const nlohmann::ordered_json& document, qint64 rev);
    // Accepted pushes so far.
    int libraryPushes(const QString& userId) const { return m_libraryPushes.value(userId); }
    // Runs just before a library push is judged (to move the document on meanwhile).
    void beforePush(std::function<void(const QString& userId)> hook) { m_beforePush = std::move(hook); }

    // Support, crashes.
    const QList<QJsonObject>& supportTickets() const { return m_tickets; }
    const QList<QJsonObject>& crashReports() const { return m_crashes; }
    void addCrashReport(const QJsonObject& report);

    // Updates: the version answer (default {"update": false}), the release notes, installers.
    void setVersionAnswer(const QJsonObject& answer) { m_versionAnswer = answer; }
    void setChangelog(const QJsonValue& changelog) { m_changelog = changelog; }
    // Serves the bytes at "/music/files/" + name and returns the full address.
    QString serveInstaller(const QString& name, const QByteArray& bytes);

private:
    using Handler = std::function<PeerReply(const PeerRequest&)>;
    void add(const QByteArray& method, const QString& apiPath, Handler handler);
    void addAccountRoutes();
    void addLibraryRoutes();
    void addStaffRoutes();
    void addUpdateRoutes();
    PeerReply dispatch(const PeerRequest& request);
    // The signed-in user of the request, or none with `refusal` set to the 401 answer.
    FakeUser* sessionUser(const PeerRequest& request, PeerReply& refusal);
    FakeUser* findLogin(const QString& login);
    QString newChallenge(const QString& userId, const QString& purpose, const QString& email = {});
    static QString mask(const QString& email);

    FakeHttpPeer m_peer;
    QByteArray m_savedEndpoint;
    bool m_hadEndpoint = false;
    QHash<QString, Handler> m_handlers; // "METHOD path" -> handler
    QList<FakeUser> m_users;
    QHash<QString, QString> m_sessions;           // token -> user id
    QList<std::pair<QString, QString>> m_devices; // device token -> user id
    struct Challenge {
        QString userId;
        QString purpose; // "login", "register", "email"
        QString email;
    };
    QHash<QString, Challenge> m_challenges;
    QString m_code = QStringLiteral("123456");
    QString m_lastChallenge;
    int m_serial = 0;
    QHash<QString, nlohmann::ordered_json> m_libraries;
    QHash<QString, qint64> m_libraryRev;
    QHash<QString, int> m_libraryPushes;
    std::function<void(const QString&)> m_beforePush;
    QHash<QString, QString> m_refundTickets; // refund ticket -> user id
    QList<QJsonObject> m_tickets;
    QList<QJsonObject> m_crashes;
    QJsonObject m_versionAnswer{{QStringLiteral("update"), false}};
    QJsonValue m_changelog = QJsonArray();
};

} // namespace tavix::test
