// The language-file reader on arbitrary bytes: a table of texts or an explanation. Also the
// ordered JSON writer, which must write every text exactly as Qt's writer does.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/json/JsonText.h"
#include "services/locale/LocaleTable.h"

namespace {

void checkWrittenLikeQt(const QString& text)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    FUZZ_CHECK(JsonText::toJson(text) == wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkWrittenLikeQt(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2)));
    QString error;
    const std::optional<LocaleTable::Texts> texts =
        LocaleTable::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    FUZZ_CHECK(texts.has_value() == error.isEmpty());
    if (!texts)
        return 0;
    const LocaleTable table({{QStringLiteral("en"), *texts}});
    for (auto it = texts->cbegin(); it != texts->cend(); ++it) {
        checkWrittenLikeQt(it.key());
        checkWrittenLikeQt(it.value());
        FUZZ_CHECK(table.text(QStringLiteral("en"), it.key()) == it.value());
        for (const QString& name : LocaleTable::placeholders(it.value()))
            FUZZ_CHECK(!name.isEmpty() && it.value().contains(QLatin1Char('{') + name + QLatin1Char('}')));
    }
    return 0;
}
