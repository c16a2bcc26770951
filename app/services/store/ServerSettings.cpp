/*
 * Reads and writes the current server address, the default server and a JSON list of saved
 * servers, passing each address through normalizeServerUrl. That function trims the address, adds
 * a scheme, and upgrades plain http to https for hosts that isLocalServer does not treat as local.
 * Reading the saved list normalises the stored URLs again and writes the list back when any URL
 * changed. setDefaultServer also sets the current address, and removing the default's URL clears
 * the default.
 */
#include "services/store/ServerSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include "models/json/JsonText.h"
#include "services/net/Endpoints.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"

namespace {
// RFC 3986, 5.2.4.
QString removeDotSegments(QString input)
{
    // Input is consumed from the front and output grows at the back; every branch shortens input,
    // so the loop ends. For example, "/a/b/../c" ends as "/a/c".
    QString output;
    while (!input.isEmpty()) {
        if (input.startsWith(QLatin1String("../")))
            input.remove(0, 3);
        else if (input.startsWith(QLatin1String("./")))
            input.remove(0, 2);
        else if (input.startsWith(QLatin1String("/./")))
            input.remove(0, 2);
        else if (input == QLatin1String("/."))
            input = QStringLiteral("/");
        else if (input.startsWith(QLatin1String("/../")) || input == QLatin1String("/..")) {
            // "/.." leaves "/" and "/../x" leaves "/x"; then the last segment of output is cut,
            // and an output without a '/' becomes empty.
            input = QLatin1Char('/') + input.mid(input.size() == 3 ? 3 : 4);
            const qsizetype cut = output.lastIndexOf(QLatin1Char('/'));
            output.truncate(cut < 0 ? 0 : cut);
        } else if (input == QLatin1String(".") || input == QLatin1String("..")) {
            input.clear();
        } else {
            const qsizetype next = input.indexOf(QLatin1Char('/'), 1);
            const qsizetype take = next < 0 ? input.size() : next;
            output += input.left(take);
            input.remove(0, take);
        }
    }
    return output;
}
} // namespace

QString ServerSettings::getServerAddress() const
{
    // The current address falls back to the default server. When both are absent or blank, the
    // built-in MusicServer endpoint is used.
    std::optional<QString> stored = m_store.find(PrefKeys::serverAddress);
    if (!stored)
        stored = m_store.find(PrefKeys::defaultServer);
    if (stored && !stored->trimmed().isEmpty())
        return normalizeServerUrl(*stored);
    return Endpoints::base(Endpoint::MusicServer);
}

void ServerSettings::setServerAddress(const QString& address) const
{
    const QString normalised = normalizeServerUrl(address);
    // A blank address is ignored rather than stored.
    if (!normalised.isEmpty())
        m_store.set(PrefKeys::serverAddress, normalised);
}

std::optional<QString> ServerSettings::getDefaultServer() const
{
    const std::optional<QString> stored = m_store.find(PrefKeys::defaultServer);
    if (!stored)
        return std::nullopt;
    return normalizeServerUrl(*stored);
}

void ServerSettings::setDefaultServer(const QString& address) const
{
    const QString normalised = normalizeServerUrl(address);
    // Stored even when empty; setServerAddress then skips the empty value, so the current address
    // stays.
    m_store.set(PrefKeys::defaultServer, normalised);
    setServerAddress(normalised);
}

QList<SavedServer> ServerSettings::getSavedServers() const
{
    const std::optional<QString> text = m_store.find(PrefKeys::savedServers);
    if (!text)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isArray())
        return {};
    QList<SavedServer> servers;
    bool rewritten = false;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        // Entries without a string name and url are dropped from the result, but the stored text
        // loses them only when the list is next written.
        if (!v.isObject() || !o.value(QStringLiteral("url")).isString() || !o.value(QStringLiteral("name")).isString())
            continue;
        SavedServer server{o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("url")).toString()};
        const QString normalised = normalizeServerUrl(server.url);
        if (normalised != server.url) {
            server.url = normalised;
            rewritten = true;
        }
        servers.append(server);
    }
    if (rewritten) {
        // The default server is normalised alongside, so it keeps matching the rewritten URLs that
        // removeSavedServer compares against.
        storeSavedServers(servers);
        const std::optional<QString> def = m_store.find(PrefKeys::defaultServer);
        if (def) {
            const QString normalised = normalizeServerUrl(*def);
            if (normalised != *def)
                m_store.set(PrefKeys::defaultServer, normalised);
        }
    }
    return servers;
}

void ServerSettings::storeSavedServers(const QList<SavedServer>& servers) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SavedServer& s : servers)
        list.push_back(
            nlohmann::ordered_json::object({{QStringLiteral("name"), s.name}, {QStringLiteral("url"), s.url}}));
    m_store.set(PrefKeys::savedServers, JsonText::toJsonText(list));
}

void ServerSettings::addSavedServer(const QString& name, const QString& url, bool makeDefault) const
{
    const QString normalised = normalizeServerUrl(url);
    if (normalised.isEmpty())
        return;
    QList<SavedServer> servers = getSavedServers();
    // Adding a URL again replaces its old entry and moves it to the end under the new name; a
    // blank name is replaced by the URL.
    servers.removeIf([&](const SavedServer& s) { return s.url == normalised; });
    const QString trimmedName = name.trimmed();
    servers.append({trimmedName.isEmpty() ? normalised : trimmedName, normalised});
    storeSavedServers(servers);
    if (makeDefault)
        setDefaultServer(normalised);
}

void ServerSettings::removeSavedServer(const QString& url) const
{
    QList<SavedServer> servers = getSavedServers();
    // url is compared as given, not normalised, so only a URL in its stored form matches.
    servers.removeIf([&](const SavedServer& s) { return s.url == url; });
    storeSavedServers(servers);
    // The default is cleared only when it equals url exactly; an absent default compares unequal.
    if (m_store.find(PrefKeys::defaultServer) == url)
        m_store.remove(PrefKeys::defaultServer);
}

QString ServerSettings::normalizeServerUrl(const QString& address)
{
    QString text = address.trimmed();
    // Trailing slashes are cut first, so "host/" and "host" normalise alike; a blank or all-slash
    // input returns empty.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return text;
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    QUrl url(text, QUrl::TolerantMode);
    // Text that QUrl cannot parse, or that has no host, comes back with only the added scheme.
    if (!url.isValid() || url.host().isEmpty())
        return text;
    if (url.scheme().toLower() == QLatin1String("http") && !isLocalServer(url.host())) {
        url.setScheme(QStringLiteral("https"));
        if (url.port() == 80 || url.port() == 443)
            url.setPort(-1);
        // Dot segments are resolved on the encoded path; for example, "/api/./v1/../x" becomes
        // "/api/x".
        url.setPath(removeDotSegments(url.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
        return url.toString(QUrl::FullyEncoded);
    }
    return text;
}

bool ServerSettings::isLocalServer(const QString& rawHost)
{
    QString host = rawHost.toLower();
    // A bracketed form such as "[::1]" is reduced to "::1" before the comparisons.
    if (host.startsWith(QLatin1Char('[')))
        host.remove(0, 1);
    if (host.endsWith(QLatin1Char(']')))
        host.chop(1);
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host == QLatin1String("0.0.0.0"))
        return true;
    if (host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".localhost")))
        return true;
    if (host.startsWith(QLatin1String("10.")) || host.startsWith(QLatin1String("192.168.")))
        return true;
    static const QRegularExpression privateB(QStringLiteral("^172\\.(\\d{1,3})\\."));
    const QRegularExpressionMatch m = privateB.match(host);
    if (m.hasMatch()) {
        const int second = m.captured(1).toInt();
        if (second >= 16 && second <= 31)
            return true;
    }
    // A single-label name such as "nas" counts as local. Any other name with a dot, and any IPv6
    // address other than ::1, is remote.
    return !host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':'));
}
