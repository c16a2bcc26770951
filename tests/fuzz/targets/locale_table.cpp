// The language-file reader on arbitrary bytes: a table of texts or an explanation.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/locale/LocaleTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const std::optional<LocaleTable::Texts> texts
        = LocaleTable::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    FUZZ_CHECK(texts.has_value() == error.isEmpty());
    if (!texts)
        return 0;
    const LocaleTable table({ { QStringLiteral("en"), *texts } });
    for (auto it = texts->cbegin(); it != texts->cend(); ++it) {
        FUZZ_CHECK(table.text(QStringLiteral("en"), it.key()) == it.value());
        for (const QString& name : LocaleTable::placeholders(it.value()))
            FUZZ_CHECK(!name.isEmpty() && it.value().contains(QLatin1Char('{') + name + QLatin1Char('}')));
    }
    return 0;
}
