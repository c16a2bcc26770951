// The hosted service's account answers read into records; no network here.
#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "services/accounts/AccountService.h"

AppUser AccountService::userFrom(const nlohmann::ordered_json& answer)
{
    // An answer whose "user" member is absent or not an object throws "err_bad_response", so no
    // empty user is ever built from it.
    const nlohmann::ordered_json user = JsonText::member(answer, "user");
    if (!user.is_object())
        throw AccountException(QStringLiteral("err_bad_response"));
    return AppUser::fromJson(JsonText::toQt(user).toObject());
}

StaffLookup AccountService::staffUser(const nlohmann::ordered_json& answer)
{
    const nlohmann::ordered_json userJson = JsonText::member(answer, "user");
    if (!userJson.is_object())
        throw AccountException(QStringLiteral("err_bad_response"));
    const QJsonObject object = JsonText::toQt(userJson).toObject();
    StaffLookup result{DownloadQuota(), AppUser::fromJson(object)};
    const QJsonValue quota = object.value(QStringLiteral("quota"));
    // Without a "quota" object, a quota is made from the user's "premium" flag: nothing used, no
    // ads left, no ad bonus, five free downloads a day, and unlimited exactly when premium.
    if (quota.isObject()) {
        result.quota = DownloadQuota::fromJson(quota.toObject());
    } else {
        result.quota.premium = JsonRead::isTrue(object.value(QStringLiteral("premium")));
        result.quota.used = 0;
        result.quota.adsLeft = 0;
        result.quota.adBonus = 0;
        result.quota.freeDaily = 5;
        result.quota.unlimited = result.quota.premium;
    }
    return result;
}
