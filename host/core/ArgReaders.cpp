/*
 * Reads typed values out of a call's argument through one lookup, ArgFind, and falls back to a
 * fixed default instead of failing when the key is absent or holds another type. The number
 * readers convert between integer and double forms and check the range before each cast.
 */
#include "host/core/ArgReaders.h"

#include <cmath>
#include <limits>

#include "host/core/TextConversion.h"

namespace tavix::host {

const Value* ArgFind(const Value& args, std::string_view key)
{
    return args.find(key);
}

std::string ArgString(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    // Returns a copy, so an empty text and a missing key both give "".
    return v && v->isString() ? v->asString() : std::string();
}

void ArgWideString(const Value& args, std::string_view key, std::u16string& target)
{
    const Value* v = ArgFind(args, key);
    if (v && v->isString())
        target = Utf8ToWide(v->asString());
}

int64_t ArgInt64(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    if (!v)
        return 0;
    if (v->isInteger())
        return v->asInteger();
    if (v->isFloat64()) {
        // Truncation goes toward zero, so 3.9 gives 3 and -3.9 gives -3, and 1e19 falls outside
        // the range and gives 0.
        const double d = std::trunc(v->asFloat64());
        // 2^63 itself is out of range; -2^63 is representable.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return 0;
        // Casting a double at or beyond 2^63 to int64_t is undefined behaviour, so the range check
        // above must come first.
        return static_cast<int64_t>(d);
    }
    return 0;
}

double ArgDouble(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    if (!v)
        return 0.0;
    if (v->isFloat64())
        return std::isfinite(v->asFloat64()) ? v->asFloat64() : 0.0;
    if (v->isInteger())
        return static_cast<double>(v->asInteger());
    return 0.0;
}

int32_t ArgInt32Only(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    return v && v->isInt32() ? v->asInt32() : 0;
}

bool ArgFlag(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    return v && v->isBool() && v->asBool();
}

bool ArgFlagDefaultOn(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    // An absent key makes `v` null, so the expression is !(false), which is true.
    return !(v && v->isBool() && !v->asBool());
}

int32_t wholePixels(double value)
{
    const double d = std::trunc(value);
    // 2147483647.9 truncates to 2147483647 and fits. 2147483648.0 is over the maximum and gives 0.
    if (!std::isfinite(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(d);
}

} // namespace tavix::host
