#include "services/common/ErrorText.h"

#include <utility>

QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Not a std::exception: there is no text to give.
        return QStringLiteral("unknown error");
    }
}
