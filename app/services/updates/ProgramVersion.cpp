#include "services/updates/ProgramVersion.h"

namespace {
std::optional<QString>& override()
{
    static std::optional<QString> value;
    return value;
}
} // namespace

QString ProgramVersion::current()
{
    return fromProduct(override().value_or(QStringLiteral(TAVIX_VERSION)));
}

QString ProgramVersion::fromProduct(const QString& product)
{
    const qsizetype plus = product.indexOf(QLatin1Char('+'));
    return plus < 0 ? product : product.left(plus);
}

void ProgramVersion::setForTesting(std::optional<QString> product)
{
    override() = std::move(product);
}
