// The hosted service's account answers on arbitrary bytes: a user or a staff lookup comes out,
// or one of the account errors, and a user read writes a stored form that reads back the same.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "services/accounts/AccountService.h"

namespace {

void checkUser(const AppUser& user)
{
    const QByteArray stored = JsonText::toJson(user.toJson());
    const std::optional<nlohmann::ordered_json> again = JsonText::parseObject(stored);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(JsonText::toJson(AppUser::fromJson(JsonText::toQt(*again).toObject()).toJson()) == stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<nlohmann::ordered_json> answer =
        JsonText::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!answer)
        return 0;
    try {
        checkUser(AccountService::userFrom(*answer));
    } catch (const AccountException&) {
    } catch (const JsonFormatError&) {}
    try {
        const StaffLookup staff = AccountService::staffUser(*answer);
        checkUser(staff.user);
    } catch (const AccountException&) {
    } catch (const JsonFormatError&) {}
    return 0;
}
