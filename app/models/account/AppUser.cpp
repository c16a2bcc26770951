/*
 * Converts the signed-in account to and from JSON and derives its display handle and staff status.
 * fromJson is strict on the text members through JsonRead and throws JsonFormatError on a wrong
 * type, but it drops privacy switches that are not booleans. toJson writes the members in a fixed
 * order and writes absent optionals as JSON null.
 */
#include "models/account/AppUser.h"

#include "models/json/JsonRead.h"

namespace {
// An empty optional becomes JSON null, so its key is still written.
nlohmann::ordered_json optional(const std::optional<QString>& v)
{
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
}
} // namespace

QString AppUser::handle() const
{
    // An empty user name counts as none: with name Listener, username "" gives "Listener" and
    // username "dj" gives "@dj".
    if (username && !username->isEmpty())
        return QLatin1Char('@') + *username;
    return name;
}

bool AppUser::isStaff() const
{
    // Only these two role strings count; an absent role matches neither.
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

nlohmann::ordered_json AppUser::toJson() const
{
    nlohmann::ordered_json switches = nlohmann::ordered_json::object();
    // QMap iterates in key order, so the privacy switches are written sorted by key.
    for (auto it = privacy.cbegin(); it != privacy.cend(); ++it)
        switches[JsonText::utf8(it.key())] = it.value();
    return nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("username"), optional(username)},
        {QStringLiteral("gender"), optional(gender)},
        {QStringLiteral("birthdate"), optional(birthdate)},
        {QStringLiteral("country"), optional(country)},
        {QStringLiteral("privacy"), switches},
        {QStringLiteral("role"), optional(role)},
        {QStringLiteral("premium"), premium},
    });
}

AppUser AppUser::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    AppUser u;
    u.id = anyAsText(json.value(QStringLiteral("id")));
    u.name = text(json, QStringLiteral("name"));
    u.email = text(json, QStringLiteral("email"));
    u.username = optText(json, QStringLiteral("username"));
    u.gender = optText(json, QStringLiteral("gender"));
    u.birthdate = optText(json, QStringLiteral("birthdate"));
    u.country = optText(json, QStringLiteral("country"));
    const QJsonValue privacy = json.value(QStringLiteral("privacy"));
    if (privacy.isObject()) {
        const QJsonObject o = privacy.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Non-boolean switches are left out without an error, unlike wrong-typed text members.
            if (it.value().isBool())
                u.privacy.insert(it.key(), it.value().toBool());
        }
    }
    u.role = optText(json, QStringLiteral("role"));
    // Only JSON true sets premium; the text "true" or the number 1 leaves it false.
    u.premium = isTrue(json.value(QStringLiteral("premium")));
    return u;
}
