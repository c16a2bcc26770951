/*
 * Reads a staff-facing crash report without throwing: every text member goes through anyAsText, so
 * a numeric count 3 shows as "3", and an absent one as "".
 */
#include "models/account/CrashReport.h"

#include "models/json/JsonRead.h"

CrashReport CrashReport::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    const auto text = [&json](const char* key) { return anyAsText(json.value(QLatin1String(key))); };
    CrashReport report;
    report.id = text("id");
    report.message = text("message");
    report.stack = text("stack");
    report.platform = text("platform");
    report.version = text("version");
    report.count = text("count");
    // user is kept only when present and not null; any other value, even "" or a number, is
    // written out as text.
    if (const QJsonValue user = json.value(QStringLiteral("user")); !user.isUndefined() && !user.isNull())
        report.user = anyAsText(user);
    // lastAt keeps only a JSON number, truncated toward zero.
    report.lastAtMs = truncatedNumber(json.value(QStringLiteral("lastAt")));
    return report;
}
